#pragma once

#include "gui/style/icons.h"
#include "gui/widgets/tile_button.h"

class IconButton;

// The card's Source or Destination tile: an icon, a label, the chosen path
// (or a hint while there is none) on one elided line, and a chevron. A
// compact tile (a backup destination) is lower, and a removable one has a
// cross in place of the chevron.
class PathTile : public TileButton
{
    Q_OBJECT

public:
    PathTile(Icons::Shape shape, const QString &label, QWidget *parent = nullptr);

    // The path, or the dimmed hint when `path` is empty.
    void setValue(const QString &path, const QString &hint);
    QString valueText() const { return m_path.isEmpty() ? m_hint : m_path; }
    bool showsHint() const { return m_path.isEmpty(); }
    QString label() const { return m_label; }
    // Marks the tile as where a dragged folder would go.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    void setLabel(const QString &label);
    void setCompact(bool compact);
    // Shows the cross button; its clicks come as removeClicked().
    void setRemovable(const QString &toolTip);
    IconButton *removeButton() const { return m_removeButton; }

    // The tile's width that shows its whole path; 0 without a path.
    int wholePathWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight() const;
    int badgeSize() const;
    // Room the text leaves at the left and right of the tile.
    QMargins textMargins() const;
    QFont valueFont() const;
    void placeRemoveButton();

    Icons::Shape m_shape;
    QString m_label;
    QString m_path;
    QString m_hint;
    bool m_highlighted = false;
    bool m_compact = false;
    IconButton *m_removeButton = nullptr;
};
