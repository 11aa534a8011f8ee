/*
 * Shows one preset as a row that can be clicked or reached by keyboard, and reports what the user
 * wants through signals without acting on it. The contents and the selection are fixed when the
 * row is built, so a changed preset or selection needs a new row. The signals carry no arguments;
 * a listener gets the preset from presetId(). Hover and focus affect just the background and
 * outline painted behind the child widgets.
 */
#include "gui/presets/preset_row.h"

#include "gui/style/theme.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/pill_label.h"
#include "core/presets/preset_summary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The check-mark circle, painted at a fixed size.
class SelectionMark : public QWidget
{
public:
    SelectionMark(bool selected, QWidget *parent)
        : QWidget(parent)
        , m_selected(selected)
    {
        setFixedSize(22, 22);
        // Mouse events pass through the circle to the row beneath, so clicking the mark selects
        // like the rest of the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_selected)
            Icons::paint(painter, Icons::Shape::checkCircle, rect(), Theme::green);
        else
            Icons::paint(painter, Icons::Shape::emptyCircle, rect(), Theme::hintText);
    }

private:
    bool m_selected;
};

} // namespace

PresetRow::PresetRow(const TransferPreset &preset, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_presetId(preset.id)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("presetRow"));
    setCursor(Qt::PointingHandCursor);
    // Takes focus by Tab and by click; without it keyPressEvent() would get no keys and the focus
    // outline would not appear.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(preset.name);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::spaceS, Theme::spaceS, Theme::spaceXs, Theme::spaceS);
    layout->setSpacing(Theme::spaceS);
    auto *mark = new SelectionMark(selected, this);
    // The object name tells the two states apart, so the mark can be looked up by its state.
    mark->setObjectName(selected ? QStringLiteral("selectedMark") : QStringLiteral("unselectedMark"));
    layout->addWidget(mark, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(Theme::spaceXs);
    auto *name = new ElidedLabel(preset.name, this);
    name->setObjectName(QStringLiteral("presetName"));
    name->setFontStyle(Theme::fontBody + 1, QFont::Bold);
    name->setColor(selected ? Theme::text : Theme::secondaryText);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The name has no stretch and the space at the end of the line takes the rest, which keeps the
    // badge right beside a short name instead of at the far edge.
    nameLine->addWidget(name, 0);
    if (preset.isSystemPreset) {
        auto *badge = new PillLabel(tr("Built-in"), this);
        badge->setObjectName(QStringLiteral("builtInBadge"));
        badge->setColor(Theme::accentHover);
        nameLine->addWidget(badge, 0, Qt::AlignVCenter);
    }
    nameLine->addStretch(1);
    text->addLayout(nameLine);
    auto *summary = new ElidedLabel(PresetSummary::manageLine(preset), this);
    summary->setObjectName(QStringLiteral("presetSummary"));
    summary->setMaxLines(2);
    summary->setFontStyle(Theme::fontSecondary + 1);
    summary->setColor(Theme::hintText);
    text->addWidget(summary);
    layout->addLayout(text, 1);

    // The two permissions are checked separately, so a row can have both buttons, one or none.
    if (preset.isEditable) {
        auto *edit = new IconButton(Icons::Shape::pencil, Theme::secondaryText, tr("Edit"), this);
        edit->setObjectName(QStringLiteral("editButton"));
        connect(edit, &QAbstractButton::clicked, this, &PresetRow::editRequested);
        layout->addWidget(edit, 0, Qt::AlignVCenter);
    }
    if (preset.isDeletable) {
        auto *remove = new IconButton(Icons::Shape::bin, Theme::red, tr("Delete"), this);
        remove->setObjectName(QStringLiteral("deleteButton"));
        connect(remove, &QAbstractButton::clicked, this, &PresetRow::deleteRequested);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
    }
}

void PresetRow::paintEvent(QPaintEvent *)
{
    // A row that is neither hovered nor focused paints nothing and shows the background behind it.
    if (!m_hovered && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasFocus() ? QPen(Theme::sky, 2) : QPen(Qt::NoPen));
    painter.setBrush(m_hovered ? Theme::surface : Qt::transparent);
    // The outline is 2 pixels wide and centred on the rectangle's edge, so the rectangle is pulled
    // in by 1: on a row 100 wide it runs from 1 to 99 and the outline covers 0 to 100 without
    // being cut.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void PresetRow::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the release comes back here rather than dragging the dialog.
    event->accept();
}

void PresetRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row selects nothing, so a press can be taken back by dragging away.
    // The base class is still called after the signal, so a listener that replaces the row should
    // drop it with deleteLater().
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit selectRequested();
    QWidget::mouseReleaseEvent(event);
}

void PresetRow::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base call uses up the key, so Enter selects the row and does not go on
    // to the dialog's default button. Other keys, such as Escape, are passed on.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit selectRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PresetRow::enterEvent(QEnterEvent *event)
{
    // paintEvent() reads this flag, so a repaint has to be requested with it. Moving onto a child
    // button sends the row no leave event, and the highlight stays.
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void PresetRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
