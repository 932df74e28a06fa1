#include "MainWindow.h"

#include "ApplicationTitle.h"
#include "BusyCursor.h"
#include "GameGrid.h"
#include "GameListModel.h"
#include "HandlerGuard.h"
#include "LobbyConfig.h"
#include "LobbyEndpoints.h"
#include "LocalAddress.h"
#include "Ping.h"
#include "SwitchTimer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TForm1::TForm1(Options options)
    : m_lobbyBaseUrl(options.lobbyBaseUrl.isEmpty()
                             ? LobbyConfig::baseUrl(m_settings.readLobbyBaseUrl())
                             : options.lobbyBaseUrl)
    , IdHTTP1(options.lobbyTimeouts)
    , m_intervals(options.playIntervals)
    , m_dialogs(std::move(options.dialogs))
    , m_pingHosts(std::move(options.pingHosts))
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<WidgetDialogs>(this);
    if (!m_pingHosts)
        m_pingHosts = [](const QStringList &hosts) { return PingAddresses(hosts); };
    buildLayout();
    connectHandlers();
}

TForm1::~TForm1() = default;

template<typename Handler>
void TForm1::guarded(Handler &&handler)
{
    runGuarded(*m_dialogs, std::forward<Handler>(handler));
}

void TForm1::connectHandlers()
{
    const auto on = [this](auto *sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    on(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    on(SpeedButton1, &QToolButton::clicked, &TForm1::SpeedButton1Click);
    on(JvDBGrid1, &GameGrid::cellClicked, &TForm1::JvDBGrid1CellClick);
    on(Timer1, &SwitchTimer::timeout, &TForm1::Timer1Timer);
    on(HostTimer, &SwitchTimer::timeout, &TForm1::HostTimerTimer);
    on(ClientTimer, &SwitchTimer::timeout, &TForm1::ClientTimerTimer);
    connect(JvDBGrid1, &GameGrid::titleClicked, this, [this](const QString &fieldName) {
        guarded([&] { JvDBGrid1TitleClick(fieldName); });
    });
}

void TForm1::showWindow()
{
    guarded([this] { FormShow(); });
    show();
    Button1->setFocus();
    m_shown = true;
    if (std::exchange(m_activationPending, false))
        bringToFront();
}

void TForm1::bringToFront()
{
    if (!m_shown) {
        m_activationPending = true;
        return;
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TForm1::FormShow()
{
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    Edit7->setText(m_settings.readGamePath());

    const QString publicAddress = lobbyText(LobbyEndpoints::publicAddress(m_lobbyBaseUrl));
    ComboBox1->addItem(publicAddress);
    ComboBox1->setEditText(publicAddress);
    ComboBox1->addItem(GetLocalAddress());

    const QString newestTitle = lobbyText(LobbyEndpoints::version(m_lobbyBaseUrl));
    if (newestTitle != windowTitle())
        ShowNotice(QStringLiteral("New version available at ")
                   + LobbyConfig::projectPageAddress(m_lobbyBaseUrl));
    lobbyDisconnect();
}

bool TForm1::FormCloseQuery()
{
    try {
        m_settings.writeGamePath(Edit7->text());
    } catch (const Failure &) {
        // A store that cannot be written must not trap the user in the
        // window: the first close is refused with the error, a second goes on.
        if (!m_closeRefusedOnce) {
            m_closeRefusedOnce = true;
            throw;
        }
    }
    if (m_state.HostedGameId != QLatin1String("0"))
        sendIgnoringFailure(LobbyEndpoints::removeHost(m_lobbyBaseUrl, m_state.HostedGameId, m_state.HostMd5Sum));
    return true;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool allowed = false;
    guarded([&] { allowed = FormCloseQuery(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

void TForm1::SpeedButton1Click()
{
    const std::optional<QString> path = m_dialogs->chooseGameFile();
    if (!path)
        return;
    Edit7->setText(*path);
    m_settings.writeGamePath(Edit7->text());
}

QString TForm1::GetLocalAddress() const
{
    const BusyCursor busy;
    return localIpv4Address();
}

QByteArray TForm1::lobbyGet(const QString &url)
{
    const BusyCursor busy;
    return IdHTTP1.LobbyGet(url);
}

QString TForm1::lobbyText(const QString &url)
{
    return LobbyReply::text(lobbyGet(url));
}

void TForm1::sendIgnoringFailure(const QString &url)
{
    try {
        lobbyGet(url);
    } catch (const LobbyError &) {
    }
}

void TForm1::lobbyDisconnect()
{
    IdHTTP1.LobbyDisconnect();
}

void TForm1::ShowNotice(const QString &text)
{
    m_dialogs->notice(text);
}

void TForm1::focusControl(QWidget *control)
{
    if (!control->isVisible() || !control->isEnabled())
        throw Failure(QStringLiteral("Cannot focus a disabled or invisible window"));
    activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}
