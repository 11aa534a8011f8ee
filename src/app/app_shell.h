/*
 * Declares a window widget that holds the preset store and the engine by reference, so both must
 * outlive it.
 */
#pragma once

#include <QWidget>

class PresetStore;
class TransferEngine;

// The window's only top-level screen.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    AppShell(PresetStore &presetStore, TransferEngine &engine, bool launchedAtStartup, QWidget *parent = nullptr);

private:
    PresetStore &m_presetStore;
    TransferEngine &m_engine;
    bool m_launchedAtStartup = false;
};
