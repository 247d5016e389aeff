/*
 * Adapts the room's media controller and the SDK manager to the interfaces the live manager works
 * with, and builds the set of factories that creates them. The wrapper forwards its calls to one
 * controller until stop() ends both. The SDK state object holds nothing and asks the SDK manager's
 * single instance anew at each call.
 */
#include "YnLiveNeighbours.h"

#include "YnFansMedalImpl.h"
#include "YnLiveChatImpl.h"
#include "YnLiveMgr.h"
#include "YnLiveSdkImpl.h"
#include "YnSdkMgr.h"

// Must be the last call on this object. The other methods use m_impl without a null test, and
// "delete this" requires that the wrapper was made with new, as the media factory below does.
void CYnLiveRoomMediaImpl::stop()
{
    m_impl->stop();
    m_impl = nullptr;
    delete this;
}

void CYnLiveRoomMediaImpl::postCommand(int command)
{
    m_impl->postMessage(0, command);
}

int CYnLiveRoomMediaImpl::getLiveId()
{
    return m_impl->getLiveId();
}

int CYnLiveRoomMediaImpl::getVolume(int device)
{
    return m_impl->getVolume(device);
}

void CYnLiveRoomMediaImpl::setVolume(int device, int value)
{
    // The argument order changes here: the controller takes the value first, then the device. Both
    // are int, so the compiler would not notice a swap.
    m_impl->setVolume(value, device);
}

bool CYnLiveRoomMediaImpl::openMic()
{
    return m_impl->openMic();
}

void CYnLiveRoomMediaImpl::setChannelUser(bool on)
{
    m_impl->setChannelUser(on);
}

void CYnLiveRoomMediaImpl::loadShareSizes()
{
    m_impl->loadShareSizes();
}

bool CYnLiveRoomMediaImpl::isCameraOpen()
{
    return m_impl->isCameraOpen();
}

bool CYnLiveRoomMediaImpl::isScreenSharing()
{
    return m_impl->isScreenSharing();
}

void CYnLiveRoomMediaImpl::setFrameSinks(const YnLiveFrameSinks& sinks)
{
    m_impl->setFrameSinks(sinks);
}

void CYnLiveRoomMediaImpl::setUserMedia(IYnLiveUserMedia* userMedia)
{
    m_impl->setUserMedia(userMedia);
}

IYnLiveMedia* CYnLiveRoomMediaImpl::handleMedia()
{
    // Hands out the controller itself, not this wrapper, so the pointer must not be used once
    // stop() has run.
    return m_impl;
}

bool CYnLiveSdkState::devicesReady()
{
    return CYnSdkMgr::instance().m_bDeviceReady.load();
}

bool CYnLiveSdkState::roomActive()
{
    return CYnSdkMgr::instance().m_sdkImpl.hasRoom();
}

bool CYnLiveSdkState::muteAudio(const std::string& memberId, bool mute)
{
    return CYnSdkMgr::instance().m_sdkImpl.muteAudio(memberId, mute);
}

YnLiveNeighbours ynLiveProgramNeighbours()
{
    YnLiveNeighbours n;
    n.media = [](const SharedYnLiveItemPtr& item,
                 const CYnLiveNotify::Receiver& receiver) -> IYnLiveRoomMedia* {
        // The raw pointer carries ownership: the receiver of it ends wrapper and controller
        // through stop(), not with delete.
        return new CYnLiveRoomMediaImpl(new CYnLiveSdkImpl(item, receiver));
    };
    n.sdk = std::make_shared<CYnLiveSdkState>();
    n.fansMedal = [](const CYnLiveNotify::Receiver& receiver) -> std::unique_ptr<IYnLiveFansMedal> {
        return std::make_unique<CYnFansMedalImpl>(receiver);
    };
    // The lambda looks the live manager up when it is called, so building this set does not touch
    // the manager's instance.
    n.chat = CYnLiveChatImpl::factory([] { return ynLiveChatRoomOf(CYnLiveMgr::sharedInstance()); });
    return n;
}
