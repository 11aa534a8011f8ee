#pragma once

#include "gui/style/icons.h"
#include "gui/widgets/tile_button.h"

// The card's Source or Destination tile: an icon, a label, the chosen path
// (or a hint while there is none) on one elided line, and a chevron.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icons::Shape m_shape;
    QString m_label;
    QString m_path;
    QString m_hint;
    bool m_highlighted = false;
};
