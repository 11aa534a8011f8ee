#pragma once

#include <QDialog>

// "Clear history?": accepted by "Clear", rejected by "Cancel" or dismissal.
class ClearHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ClearHistoryDialog(QWidget *parent = nullptr);
};
