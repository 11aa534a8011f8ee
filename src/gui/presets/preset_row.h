#pragma once

#include "core/presets/transfer_preset.h"

#include <QWidget>

class IconButton;

// One preset in the manage dialog: selection mark, name with its "Built-in"
// badge, summary line, and Edit/Delete buttons where the preset allows them.
// A click anywhere outside the buttons selects.
class PresetRow : public QWidget
{
    Q_OBJECT

public:
    PresetRow(const TransferPreset &preset, bool selected, QWidget *parent = nullptr);

    QString presetId() const { return m_presetId; }
    bool isSelectedPreset() const { return m_selected; }

signals:
    void selectRequested();
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_presetId;
    bool m_selected;
    bool m_hovered = false;
};
