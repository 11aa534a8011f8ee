#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace TransferVerify {

inline const QString sizesDiffer = QStringLiteral("Verification failed: file sizes do not match");
inline const QString contentDiffers = QStringLiteral("Verification failed: copied file does not match source");
inline const QString unreadable = QStringLiteral("Verification failed");

struct Result
{
    bool passed = false;
    QString message; // why it did not pass; empty when cut short by a cancel
};

// Called at the start and after the digests: false when the job was
// cancelled (the check then ends without a message); otherwise it is the
// place to hold for a pause.
using CheckPoint = std::function<bool()>;

// Compares sizes, then SHA-256 digests of `destination` and `source`. The two
// digests are computed at the same time on two threads. `abort` stops the
// reading early (shutdown); the check point after the digests reacts to it.
Result verifyFilePair(const QString &destination, const QString &source, const CheckPoint &checkPoint,
                      const std::atomic<bool> *abort = nullptr);

} // namespace TransferVerify
