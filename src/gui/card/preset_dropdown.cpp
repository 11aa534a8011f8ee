/*
 * Fills a combo box with presets and draws each name with a pill after it when the preset is built
 * in. An entry holds the preset's id as its user data and the built-in flag under a role of its
 * own; the drawing and currentPresetId() read them back. The popup rows and the closed box share
 * paintNameWithPill(), so they look alike. Only a pick by the user is announced, never a refill by
 * setPresets().
 */
#include "gui/card/preset_dropdown.h"

#include "gui/style/theme.h"
#include "gui/widgets/pill_label.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Qt::UserRole itself is taken: addItem() stores the preset's id there.
constexpr int systemRole = Qt::UserRole + 1;
// The pill after a built-in preset's name; "Built-in" rather than the name
// of the one built-in preset, "Basic", which would read twice.
QString builtInText()
{
    return QCoreApplication::translate("PresetDropdown", "Built-in");
}

QFont pillFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(Theme::fontSecondary - 1);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Paints a name elided to leave room for the "Built-in" pill after it.
void paintNameWithPill(QPainter &painter, const QRect &area, const QString &name, bool isSystem,
                       const QColor &ink)
{
    const QFontMetrics metrics(painter.font());
    const QFont badgeFont = pillFont(painter.font());
    const QSize pill = isSystem ? PillLabel::sizeFor(builtInText(), badgeFont) : QSize();
    const int pillSpace = isSystem ? pill.width() + Theme::spaceXs : 0;
    // The pill's room is taken off first: with an area of 200, a pill of 60 and a gap of 8, the
    // name gets 132. In a very narrow area the width stops at 0 instead of going negative.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, qMax(0, area.width() - pillSpace));
    painter.setPen(ink);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (isSystem) {
        const int x = area.left() + metrics.horizontalAdvance(shown) + Theme::spaceXs;
        // QRect::center() rounds down, which the + 1 makes up for: in a row of 34 from y = 0 the
        // centre is 16, so a pill 20 high starts at 16 - 10 + 1 = 7 and leaves 7 pixels above and
        // below.
        const QRect pillRect(x, area.center().y() - pill.height() / 2 + 1, pill.width(), pill.height());
        painter.save();
        painter.setFont(badgeFont);
        PillLabel::paint(painter, pillRect, builtInText(), PillLabel::Style::outlined, Theme::accentHover);
        painter.restore();
    }
}

class PresetItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 34));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses one painter for its rows, so the font, pen and brush set here must not
        // carry over to the next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::surfaceHover);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(3, 1, -3, -1), 8, 8);
        }
        painter->setFont(option.font);
        paintNameWithPill(*painter, option.rect.adjusted(Theme::spaceS, 0, -Theme::spaceS, 0),
                          index.data(Qt::DisplayRole).toString(), index.data(systemRole).toBool(), Theme::text);
        painter->restore();
    }
};

} // namespace

PresetDropdown::PresetDropdown(QWidget *parent)
    : SurfaceComboBox(parent)
{
    setObjectName(QStringLiteral("presetDropdown"));
    setAccessibleName(tr("Preset"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(40);
    setMinimumContentsLength(8);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setItemDelegate(new PresetItemDelegate(this));
    // activated comes only from the user's choice, and also when the current entry is picked
    // again.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit presetPicked(itemData(index).toString());
    });
}

void PresetDropdown::setPresets(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId)
{
    const QSignalBlocker blocker(this);
    clear();
    int shown = -1;
    for (int i = 0; i < presets.size(); ++i) {
        addItem(presets[i].name, presets[i].id);
        setItemData(i, presets[i].isSystemPreset, systemRole);
        if (shown < 0 && selectedId && presets[i].id == *selectedId)
            shown = i;
    }
    // Without a match the first preset is selected, and an empty list leaves the index at -1. This
    // fallback sends no signal; currentPresetId() tells which preset it is.
    setCurrentIndex(shown < 0 && !presets.isEmpty() ? 0 : shown);
}

QString PresetDropdown::currentPresetId() const
{
    // With no current entry the data is an invalid variant, which becomes an empty string.
    return currentData().toString();
}

void PresetDropdown::paintCurrentItem(QPainter &painter, const QRect &area)
{
    paintNameWithPill(painter, area, currentText(), currentData(systemRole).toBool(), Theme::text);
}
