#pragma once
// The live window's event table: for every live event code the window
// shows, the record type it expects and the handler that passes it to the
// parts. Codes the window knows it does not show (consumed elsewhere, only
// logged, or reports nobody reads here) drop quietly; any other code, and a
// record of the wrong type, drops with one log line.
#include <functional>
#include <string>
#include <vector>

#include "YnBase.h"

class CYnLiveForm;

struct YnLiveEventRow
{
    int code;
    // The record class the handler reads ("_YnBase" for a plain record).
    const char* record;
    // False when the record is not of that class (nothing was done).
    std::function<bool(CYnLiveForm& form, const SharedYnBasePtr& record)> handle;
};

const std::vector<YnLiveEventRow>& liveEventTable();
const std::vector<int>& liveEventQuietCodes();

// Runs the row of the record's code on the form; what is dropped is logged
// (and told to the observer, when one is set).
void dispatchLiveEvent(CYnLiveForm& form, const SharedYnBasePtr& record);
void setLiveEventDropObserver(const std::function<void(const std::string& line)>& observer);
