#pragma once

#include <functional>

#include <QString>

class MainWindow;
class SingleInstance;

// The program from the single-instance check to its end: a later start
// brings the running copy forward and ends; the first start shows the window
// and runs until its close has ended (after the withdraw of a hosted game).
// `link`, when not empty, is an invite link to open: a later start hands it to
// the running copy, the first start opens it once its window is shown.
// `started` sees the window once its show sequence has begun.
int runClient(SingleInstance &instance, const QString &link = {},
    const std::function<void(MainWindow &)> &started = {});
