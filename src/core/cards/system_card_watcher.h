#pragma once

class CardWatcher;
class QObject;

// The card watcher this system offers: UDisks2 on the system bus where it
// runs (or the bus can start it), the mount table otherwise (Linux without
// UDisks2, and macOS until a DiskArbitration watcher exists). Not started.
CardWatcher *createSystemCardWatcher(QObject *parent = nullptr);
