/*
 * Shows a short tutorial in one set of widgets that is refilled for each page. showPage() is the
 * single place where the page changes: it stores the index and updates picture, texts, bullets,
 * markers and buttons together. The constructor first runs through all pages to measure them and
 * then returns to the first. Skip, and Next on the last page, lead to finish(), which emits
 * completed() and accepts the dialog.
 */
#include "gui/onboarding/onboarding_dialog.h"

#include "gui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Serves both as the dialog's fixed width and as the width at which page heights are measured. The
// two must agree, or the wrapped text would need a different height than the one reserved.
constexpr int contentWidth = 560;
}

// The page's picture in a small framed square.
class IconBadge : public QWidget
{
public:
    explicit IconBadge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pageIcon"));
        setFixedSize(48, 48);
    }
    void setIcon(Icons::Shape icon)
    {
        m_icon = icon;
        // The picture is drawn in paintEvent(), so a new one appears only after a repaint is
        // requested.
        update();
    }
    Icons::Shape icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = Theme::sky;
        tint.setAlpha(30);
        painter.setBrush(tint);
        QColor edge = Theme::sky;
        edge.setAlpha(90);
        painter.setPen(QPen(edge, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        // Ten pixels of padding on each side leave 28 by 28 of the 48 px square for the picture.
        Icons::paint(painter, m_icon, QRectF(rect()).adjusted(10, 10, -10, -10), Theme::sky);
    }

private:
    Icons::Shape m_icon = Icons::Shape::folderCopy;
};

// One marker per page: a wide sky-blue pill for the current page, short faint
// dots for the others.
class PageMarkers : public QWidget
{
public:
    explicit PageMarkers(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pageMarkers"));
        setFixedHeight(8);
    }
    // The current index is zero-based. The values are stored and drawn at the next repaint.
    void setPages(int count, int current)
    {
        m_count = count;
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        // Markers are laid out from the left with 6 px between them. For three pages with the
        // second one current, they start at x = 0, 14 and 46, with widths 8, 26 and 8.
        for (int i = 0; i < m_count; ++i) {
            const bool current = i == m_current;
            const qreal width = current ? 26 : 8;
            painter.setBrush(current ? Theme::sky : QColor(255, 255, 255, 56));
            painter.drawRoundedRect(QRectF(x, 0, width, 8), 4, 4);
            x += width + 6;
        }
    }

private:
    int m_count = 0;
    int m_current = 0;
};

namespace {

// A bullet row: a small sky-blue dot, then the text.
QWidget *bulletRow(const QString &text)
{
    // The row and its labels are created without a parent. The layouts they are added to give them
    // one, and with it an owner.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("bulletRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *dot = new QLabel;
    dot->setFixedSize(8, 8);
    // A radius of half the 8 px side turns the square label into a round dot.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(Theme::css(Theme::sky)));
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("bulletText"));
    label->setWordWrap(true);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// m_bulletLayout is built on m_bullets, so m_bullets must stay declared before it in the class:
// members are initialised in declaration order.
OnboardingDialog::OnboardingDialog(QWidget *parent)
    : RoundedDialog(parent)
    , m_pages(pages())
    , m_icon(new IconBadge(this))
    , m_title(new QLabel(this))
    , m_body(new QLabel(this))
    , m_bullets(new QWidget(this))
    , m_bulletLayout(new QVBoxLayout(m_bullets))
    , m_markers(new PageMarkers(this))
    , m_step(new QLabel(this))
    , m_back(new QPushButton(tr("Back"), this))
    , m_skip(new QPushButton(tr("Skip"), this))
    , m_next(new QPushButton(this))
{
    setObjectName(QStringLiteral("onboardingDialog"));
    setWindowTitle(tr("Welcome to Tovanel"));
    setFixedWidth(contentWidth);

    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    m_title->setWordWrap(true);
    m_body->setObjectName(QStringLiteral("pageBody"));
    m_body->setWordWrap(true);
    m_body->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(Theme::css(Theme::secondaryText)));
    m_bullets->setObjectName(QStringLiteral("bullets"));
    m_bulletLayout->setContentsMargins(0, 0, 0, 0);
    m_bulletLayout->setSpacing(8);
    m_step->setObjectName(QStringLiteral("stepLine"));
    m_step->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(Theme::css(Theme::hintText)));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setProperty("kind", "outlined");
    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_skip->setProperty("kind", "text");
    m_next->setObjectName(QStringLiteral("nextButton"));
    // As the default button, Next also answers the Enter key.
    m_next->setDefault(true);
    for (auto *button : {m_back, m_skip, m_next})
        button->setCursor(Qt::PointingHandCursor);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    titleRow->addWidget(m_icon);
    titleRow->addWidget(m_title, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_step);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_next);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 30, 32, 26);
    layout->setSpacing(14);
    layout->addLayout(titleRow);
    layout->addWidget(m_body);
    layout->addSpacing(2);
    layout->addWidget(m_bullets);
    layout->addStretch(1);
    layout->addWidget(m_markers);
    layout->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_skip, &QPushButton::clicked, this, &OnboardingDialog::finish);
    connect(m_next, &QPushButton::clicked, this, [this] {
        // m_page is zero-based, so with three pages index 2 fails this test and the click finishes
        // the tutorial. showPage() uses the same condition to label the button, and the two must
        // change together.
        if (m_page + 1 < m_pages.size())
            showPage(m_page + 1);
        else
            finish();
    });
    // One height for every page, the tallest one's, so the buttons stay put
    // while the user pages through.
    int tallest = 0;
    // Each page is loaded into the real widgets because the height depends on how its title, body
    // and bullets wrap at this width. The layout's total includes its margins.
    for (int i = 0; i < m_pages.size(); ++i) {
        showPage(i);
        tallest = std::max(tallest, layout->totalHeightForWidth(contentWidth));
    }
    setFixedHeight(tallest);
    // The measuring loop leaves the last page showing, so the first one is put back before the
    // dialog is seen.
    showPage(0);
}

// The order of this list is the order of the tutorial. Page count, markers, step text and the last
// button's label all follow from its size, so a page can be added here alone.
QList<OnboardingPage> OnboardingDialog::pages()
{
    using Icon = Icons::Shape;
    return {
        {tr("Welcome to Tovanel"),
         tr("Tovanel helps creators copy footage, photos, and project files quickly and safely."),
         {tr("Queue-based transfers"), tr("Duplicate handling"),
          tr("Cleaner imports for creator workflows")},
         Icon::folderCopy},
        {tr("How Tovanel works"),
         tr("Start a transfer in a few simple steps and let Tovanel handle the rest."),
         {tr("Choose a source folder or SD card"), tr("Choose a destination"),
          tr("Start now or add it to the queue")},
         Icon::route},
        {tr("Power features"),
         tr("Advanced tools are built in when you need more speed, safety, and automation."),
         {tr("Verified copy for safer transfers"), tr("SD card automation and presets")},
         Icon::award},
    };
}

QString OnboardingDialog::stepText() const
{
    // The stored index starts at 0 and the shown number at 1: index 0 of three pages gives "Step 1
    // of 3".
    return tr("Step %1 of %2").arg(m_page + 1).arg(m_pages.size());
}

void OnboardingDialog::showPage(int index)
{
    // An index outside the list changes nothing, so the current page and its widgets stay in step.
    if (index < 0 || index >= m_pages.size())
        return;
    m_page = index;
    const OnboardingPage &page = m_pages[index];
    m_icon->setIcon(page.icon);
    m_title->setText(page.title);
    m_body->setText(page.body);
    while (QLayoutItem *item = m_bulletLayout->takeAt(0)) {
        // Immediate deletion works here because the clicks that change pages come from buttons
        // outside the bullet rows, so no row is in the middle of handling an event.
        delete item->widget();
        delete item;
    }
    for (const QString &bullet : page.bullets)
        m_bulletLayout->addWidget(bulletRow(bullet));
    m_markers->setPages(m_pages.size(), index);
    m_step->setText(stepText());
    // The first page has nothing before it, so Back is hidden there.
    m_back->setVisible(index > 0);
    m_next->setText(index + 1 < m_pages.size() ? tr("Next") : tr("Get started"));
}

void OnboardingDialog::finish()
{
    // Emitted before accept(), so directly connected receivers run before the dialog closes.
    emit completed();
    accept();
}

// QDialog routes Escape and its close event through this method. Not calling the base class is
// what keeps the dialog open; accept() does not pass through here, so finish() can still close it.
void OnboardingDialog::reject()
{
    // Escape and window-manager dismissals leave the tutorial open: only
    // "Skip" and "Get started" end it, and both record that it was seen.
}
