#pragma once
// A popup notice of the global message channel: a live course the user may
// want to join. _YnPopupLive is what the popups read; _YnPopupLiveImpl
// stores it. The texts are the service's own: a window shows them escaped.
#include <cstdint>
#include <memory>
#include <string>

#include "YnBase.h"
#include "YnPeerRecords.h"  // SharedYnPopupLivePtr

struct _YnPopupLive : public _YnBase
{
    virtual std::wstring getPopupType() const { return std::wstring(); }
    virtual std::wstring getUrl() const { return std::wstring(); }
    virtual int getChannelId() const { return 0; }
    virtual bool isManagedRoomOpen() const { return false; }
    virtual std::wstring getCourseName() const { return std::wstring(); }
    virtual std::wstring getSubject() const { return std::wstring(); }
    virtual std::wstring getSummary() const { return std::wstring(); }
    virtual std::wstring getImageUrl() const { return std::wstring(); }
    virtual std::wstring getImagePath() const { return std::wstring(); }
    virtual bool isForce() const { return false; }
};

// Filled on the socket.io thread before it is handed on; afterwards only the
// UI thread writes it (managedRoomOpen, imagePath).
struct _YnPopupLiveImpl : public _YnPopupLive
{
    std::wstring getPopupType() const override { return popupType; }
    std::wstring getUrl() const override { return url; }
    int getChannelId() const override { return channelId; }
    bool isManagedRoomOpen() const override { return managedRoomOpen != 0; }
    std::wstring getCourseName() const override { return courseName; }
    std::wstring getSubject() const override { return subject; }
    std::wstring getSummary() const override { return summary; }
    std::wstring getImageUrl() const override { return imageUrl; }
    std::wstring getImagePath() const override { return imagePath; }
    bool isForce() const override { return force != 0; }

    void setPopupType(const std::wstring& v) { popupType = v; }
    void setUrl(const std::wstring& v) { url = v; }
    void setChannelId(int v) { channelId = v; }
    void setManagedRoomOpen(bool v) { managedRoomOpen = v ? 1 : 0; }
    void setCourseName(const std::wstring& v) { courseName = v; }
    void setSubject(const std::wstring& v) { subject = v; }
    void setSummary(const std::wstring& v) { summary = v; }
    void setImageUrl(const std::wstring& v) { imageUrl = v; }
    void setImagePath(const std::wstring& v) { imagePath = v; }
    void setForce(bool v) { force = v ? 1 : 0; }

    std::wstring popupType;
    std::wstring url;
    int channelId = 0;
    std::uint8_t managedRoomOpen = 0;
    std::wstring courseName;
    std::wstring subject;
    std::wstring summary;
    std::wstring imageUrl;
    std::wstring imagePath;
    std::uint8_t force = 0;
};
