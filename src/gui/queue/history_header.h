#pragma once

#include <QAbstractButton>

class PillLabel;
class QLabel;
class QVariantAnimation;

// The queue panel's tappable history header: "History", the count pill, a
// red pill counting failures not yet seen, and a chevron that turns from down
// to up (180 ms) while the history is open.
class HistoryHeader : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HistoryHeader(QWidget *parent = nullptr);

    void setCount(qsizetype count);
    // Failures since the history was last looked at; hidden at 0.
    void setUnseenFailures(qsizetype count);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // 0 pointing down, 180 pointing up.
    qreal chevronAngle() const { return m_angle; }
    PillLabel *countPill() const { return m_count; }
    PillLabel *failurePill() const { return m_failures; }

    static constexpr int turnMilliseconds = 180;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    PillLabel *m_count;
    PillLabel *m_failures;
    QVariantAnimation *m_turn;
    bool m_expanded = false;
    qreal m_angle = 0;
};
