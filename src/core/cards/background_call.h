#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

// Runs `work` on the global thread pool and hands its result to `done` on the
// GUI thread, where `context` lives; nothing is delivered once `context` is
// gone. For reads of a card or a file that the GUI thread must not wait on.
template <typename Work, typename Done>
void callInBackground(QObject *context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        // `context` may be deleted on its own thread at any moment, so it is
        // checked there, never here; the application object outlives it.
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [guard, done = std::move(done), result = std::move(result)]() mutable {
                                      if (guard)
                                          done(std::move(result));
                                  },
                                  Qt::QueuedConnection);
    });
}
