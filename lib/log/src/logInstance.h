#pragma once
#include <mycpp/singleton.h>

#include <string>

#include "YnLogW.h"
#include "logThread.h"

// The process-wide library object: the writer plus the settings behind
// ILogLibrary. Built during static initialisation, destroyed at exit.
class logInstance : public logThread, public ILogLibrary, public mycpp::singleton<logInstance>
{
    friend class mycpp::singleton<logInstance>;

public:
    // The instance, or null once the static teardown has destroyed it.
    static logInstance* get();

    void printInfo() override;
    void printHelp() override;
    void command(const wchar_t* line) override;
    bool isOn() override { return m_on.load(std::memory_order_relaxed); }
    bool isTimeDir() override { return fileSink().timeDir(); }
    bool isColor() override { return consoleSink().color(); }
    bool isConsoleOutput() override { return consoleSink().output(); }
    const wchar_t* getDir() override { return fileSink().dir().c_str(); }
    const wchar_t* getName() override { return fileSink().name().c_str(); }
    const wchar_t* getExt() override { return fileSink().ext().c_str(); }
    int getSizeMode() override { return fileSink().sizeMode(); }
    int getSizeLimit() override { return fileSink().sizeLimit(); }
    int getFilter(int target) override;
    int getFormat(int target) override;
    bool setFilter(int target, int mask, int format) override;
    bool setSizeMode(int mode, int limit) override;
    bool setPath(const wchar_t* dir, const wchar_t* name, const wchar_t* ext) override;
    bool setUserData(void* first, void* second) override;
    bool setOn(bool on) override;
    void setTimeDir(bool on) override;
    void setColor(bool on) override;
    void setConsoleOutput(bool on) override;

    // The texts printInfo and printHelp write.
    std::string infoText();
    static std::string helpText();

    // A finished stream's text: dropped when the switch is off.
    void post(int level, const char* text, std::size_t size, int line, const char* file, bool flag);

private:
    logInstance();
    ~logInstance() override;

    std::atomic<bool> m_on{true};
    void* m_userData[2] = {nullptr, nullptr};
};
