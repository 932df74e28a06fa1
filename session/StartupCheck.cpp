/*
 * Chains two lobby requests. start() asks for the public address, and that reply's handler asks
 * for the version. versionReceived() ends the chain. A failure at either step emits error() and
 * returns, so no version request follows a failed address request.
 */
#include "session/StartupCheck.h"

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "lobby/LobbyReplyText.h"

StartupCheck::StartupCheck(
    LobbyClient &lobby, QString baseUrl, QString runningVersion, QObject *parent)
    : QObject(parent)
    , m_lobby(lobby)
    , m_baseUrl(std::move(baseUrl))
    , m_runningVersion(std::move(runningVersion))
{ }

StartupCheck::~StartupCheck()
{
    m_lobby.cancel(this);
}

void StartupCheck::start()
{
    m_lobby.get(LobbyEndpoints::publicAddress(m_baseUrl), this,
        [this](const LobbyResult &result) { publicAddressReceived(result); });
}

void StartupCheck::publicAddressReceived(const LobbyResult &result)
{
    if (!result.succeeded()) {
        emit error(FlowError::of(*result.failure));
        return;
    }
    // The address is signalled before the version is asked, so it is known even if the version
    // request later fails.
    emit publicAddressKnown(LobbyReplyText::text(result.body));
    m_lobby.get(LobbyEndpoints::version(m_baseUrl), this,
        [this](const LobbyResult &reply) { versionReceived(reply); });
}

void StartupCheck::versionReceived(const LobbyResult &result)
{
    if (!result.succeeded()) {
        emit error(FlowError::of(*result.failure));
        return;
    }
    // Nothing more is asked before the player acts.
    m_lobby.closeConnection();
    // Any difference in text sets newer, not only a higher version; an identical text gives false.
    emit versionChecked(LobbyReplyText::text(result.body) != m_runningVersion);
}
