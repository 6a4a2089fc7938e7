#pragma once
// The application object. Event dispatch is the outermost frame of every
// handler run by the event loop (queued slots, timers, input events), so a
// failure that escapes one is caught here and sent to the failure handler.

#include <QApplication>

class OstrellApplication : public QApplication {
    Q_OBJECT
public:
    OstrellApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
