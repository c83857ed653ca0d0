#pragma once

#include <QMainWindow>

// Stand-in for the main window until the workspace exists: it only names the
// user that logged on. Closing it runs the exit of the main window (changed
// endpoints copied back, settings saved).
class VentanaProvisional : public QMainWindow
{
    Q_OBJECT
public:
    explicit VentanaProvisional(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *evento) override;
};
