#include "gui/home/home_screen.h"

#include "gui/home/centered_card.h"
#include "gui/home/home_backdrop.h"
#include "gui/home/home_rules.h"
#include "gui/settings/settings_panel.h"
#include "gui/queue/transfer_queue.h"
#include "gui/queue/transfer_queue_rules.h"
#include "core/transfer/transfer_engine.h"
#include "gui/card/transfer_card.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int queuePadding = 16;
}

// The compact layout's column: the card, then the queue panel, 14 apart.
// The frosted panels carry their shadows inside their bounds, so the column
// lets those margins overlap instead of adding them to the gap.
class CompactColumn : public QWidget
{
public:
    explicit CompactColumn(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("compactColumn"));
    }

    void take(QWidget *top, QWidget *bottom)
    {
        m_top = top;
        m_bottom = bottom;
        top->setParent(this);
        bottom->setParent(this);
        top->show();
        bottom->show();
        updateGeometry();
        place();
    }

    QSize sizeHint() const override
    {
        if (!m_top || !m_bottom)
            return {0, 0};
        return {0, m_top->sizeHint().height() + overlapGap() + m_bottom->sizeHint().height()};
    }

protected:
    bool event(QEvent *event) override
    {
        // A child's size hint changed: tell the scroll area, then re-place.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *) override { place(); }

private:
    static int overlapGap()
    {
        const QMargins shadow = AcrylicBackground::shadowMargins();
        return HomeRules::sectionGap - shadow.bottom() - shadow.top();
    }

    void place()
    {
        if (!m_top || !m_bottom || m_top->parent() != this)
            return;
        const int topHeight = m_top->sizeHint().height();
        m_top->setGeometry(0, 0, width(), topHeight);
        m_bottom->setGeometry(0, topHeight + overlapGap(), width(), m_bottom->sizeHint().height());
    }

    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;
};

HomeScreen::HomeScreen(PresetStore &presetStore, TransferEngine &engine, QWidget *parent)
    : QWidget(parent)
    , m_backdrop(std::make_unique<StoredBackdrop>(this))
    , m_settingsBackdrop(std::make_unique<StoredBackdrop>(this))
    , m_card(new TransferCard(presetStore, engine))
    , m_queue(new TransferQueuePanel(engine))
    , m_content(new QWidget(this))
    , m_compactScroll(new QScrollArea(m_content))
    , m_compactColumn(new CompactColumn)
    , m_settingsPanel(new SettingsPanel(this))
    , m_settingsBackdropTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("homeScreen"));
    m_content->setObjectName(QStringLiteral("contentArea"));
    m_centeredCard = new CenteredCard(m_card, m_content);
    m_centeredCard->setBackdropSource(m_backdrop.get());
    m_queueAcrylic = new AcrylicBackground(m_queue, queuePadding, m_content);
    m_queueAcrylic->setObjectName(QStringLiteral("queueAcrylic"));
    m_queueAcrylic->setBackdropSource(m_backdrop.get());

    m_compactScroll->setObjectName(QStringLiteral("compactScroll"));
    m_compactScroll->setFrameShape(QFrame::NoFrame);
    m_compactScroll->setWidgetResizable(true);
    m_compactScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_compactScroll->setWidget(m_compactColumn);
    m_compactScroll->hide();
    // The column scrolls: the glow behind the card moves with it.
    connect(m_compactScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        refreshBackdrop();
        update();
    });

    m_settingsPanel->setBackdropSource(m_settingsBackdrop.get());
    // While the panel is open, the content under its glass changes with the
    // jobs; take a new picture at most twice a second.
    m_settingsBackdropTimer->setSingleShot(true);
    m_settingsBackdropTimer->setInterval(500);
    connect(m_settingsBackdropTimer, &QTimer::timeout, this, &HomeScreen::refreshSettingsBackdrop);
    connect(&engine, &TransferEngine::changed, this, [this] {
        if (m_settingsPanel->isVisibleTo(this) && !m_settingsBackdropTimer->isActive())
            m_settingsBackdropTimer->start();
    });
    m_settingsPanel->hide();
    connect(m_settingsPanel, &SettingsPanel::closeRequested, this, &HomeScreen::toggleAdvancedRequested);
    connect(m_card, &TransferCard::openAdvancedRequested, this, &HomeScreen::toggleAdvancedRequested);
    connect(m_queue, &TransferQueuePanel::historyToggled, this, &HomeScreen::onHistoryToggled);

    setValues(m_values);
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::setValues(const ShellValues &values)
{
    m_values = values;
    m_card->setDefaults(values.defaultDuplicateAction, values.defaultSortMode);
    const auto line = HomeRules::buildSdStatusLine(values.rememberSdPreset, values.sdAutoStartNextTime,
                                                   values.sdImportFullCard, values.rememberedPresetName);
    m_card->setSdStatusLine(line.value_or(QString()));
    if (values.showAdvanced != m_settingsPanel->isVisibleTo(this)) {
        m_settingsPanel->setVisible(values.showAdvanced);
        if (values.showAdvanced) {
            m_settingsPanel->raise();
            refreshSettingsBackdrop();
        }
    }
}

void HomeScreen::setSettingsContent(QWidget *content)
{
    m_settingsPanel->setContent(content);
}

void HomeScreen::onHistoryToggled(bool open)
{
    m_historyOpen = open;
    relayout();
}

QRect HomeScreen::cardArea() const
{
    return m_centeredCard->geometry();
}

QRect HomeScreen::queueArea() const
{
    return m_queueAcrylic->geometry().marginsRemoved(AcrylicBackground::shadowMargins());
}

void HomeScreen::resizeEvent(QResizeEvent *)
{
    relayout();
    m_settingsPanel->setGeometry(AcrylicBackground::outerRect(HomeRules::settingsPanelRect(size())));
}

void HomeScreen::relayout()
{
    // The content widget spans the window so the panels' shadows may fall on
    // the margins; the content area proper is `content`.
    m_content->setGeometry(rect());
    const QRect content = HomeRules::contentRect(size());
    const bool compact = HomeRules::isCompact(content.size());
    if (compact)
        placeCompact(content);
    else
        placeWide(content);
    m_compact = compact;
    refreshBackdrop();
    if (m_settingsPanel->isVisibleTo(this))
        refreshSettingsBackdrop();
    update();
}

void HomeScreen::placeWide(const QRect &content)
{
    if (m_centeredCard->parent() != m_content) {
        m_centeredCard->setParent(m_content);
        m_queueAcrylic->setParent(m_content);
        m_compactScroll->hide();
        m_centeredCard->show();
        m_queueAcrylic->show();
    }
    const auto shares = HomeRules::wideShares(m_historyOpen);
    const int available = std::max(0, content.height() - HomeRules::sectionGap);
    const int cardHeight = available * shares.card / (shares.card + shares.queue);
    const QRect cardArea(content.left(), content.top(), content.width(), cardHeight);
    const QRect queueArea(content.left(), cardArea.bottom() + 1 + HomeRules::sectionGap, content.width(),
                          available - cardHeight);
    m_centeredCard->setGeometry(cardArea);
    m_queueAcrylic->setGeometry(AcrylicBackground::outerRect(queueArea));
    m_queue->setScrollsByItself(TransferQueueRules::listScrolls(queueArea.height()));
}

void HomeScreen::placeCompact(const QRect &content)
{
    if (m_centeredCard->parent() == m_content) {
        static_cast<CompactColumn *>(m_compactColumn)->take(m_centeredCard, m_queueAcrylic);
        m_compactScroll->show();
    }
    m_queue->setScrollsByItself(TransferQueueRules::listScrolls(std::nullopt));
    // The scroll area keeps the panels' shadows inside the content area.
    const QMargins shadow = AcrylicBackground::shadowMargins();
    m_compactScroll->setGeometry(content.marginsAdded(QMargins(shadow.left(), 0, shadow.right(), 0)));
}

void HomeScreen::refreshBackdrop()
{
    QRectF glow;
    if (m_centeredCard->isVisibleTo(this))
        glow = QRectF(QRect(m_centeredCard->mapTo(this, m_centeredCard->glowRect().topLeft()),
                            m_centeredCard->glowRect().size()));
    m_backdrop->setImage(HomeBackdrop::render(size(), glow));
    m_centeredCard->acrylic()->update();
    m_queueAcrylic->update();
}

void HomeScreen::refreshSettingsBackdrop()
{
    // The settings panel lies over the content: its glass blurs a picture of
    // the content taken when it opens or the window changes size.
    QImage image = m_backdrop->backdropImage();
    if (image.isNull())
        return;
    QPainter painter(&image);
    m_content->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    painter.end();
    m_settingsBackdrop->setImage(image);
    m_settingsPanel->update();
}

void HomeScreen::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QImage backdrop = m_backdrop->backdropImage();
    if (backdrop.size() == size())
        painter.drawImage(event->rect(), backdrop, event->rect());
    else
        HomeBackdrop::paintBackground(painter, size());
}
