#pragma once
// Answers the next file dialog a button opens, as a user typing a path.

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

inline void answerNextFileDialog(const QString& path) {
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no file dialog open");
            return;
        }
        dialog->selectFile(path);
        // QFileDialog::accept is protected; through QDialog it is what OK does.
        static_cast<QDialog*>(dialog)->accept();
    });
}
