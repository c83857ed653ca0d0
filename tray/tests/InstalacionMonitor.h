#pragma once

#include "plataforma/RelojFijo.h"
#include "testsupport/InstalacionPrueba.h"
#include "tray/PuertoBandeja.h"
#include "tray/frmMonitor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace prueba {

// The test kit's workstation as the monitor reads it: slave.ini, the common
// master.ini with an empty PROGRAMADOR section and bqz.mdb from the template.
class InstalacionMonitor : public salvix::test::InstalacionPrueba
{
public:
    InstalacionMonitor();

    // A daily task at 10:15; `ultima` is its last run (none when invalid).
    void AgregarTarea(const QString &nombre, bool activa = true, const QDateTime &ultima = QDateTime()) const;
};

// The tray as a test sees it: what was set and shown, and clicks on demand.
class BandejaFalsa : public PuertoBandeja
{
public:
    bool Disponible() const override { return disponible; }
    void setIcono(const QIcon &i) override { icono = i; }
    void setTip(const QString &t) override { tip = t; }
    void Mostrar() override { visible = true; }
    void Quitar() override { visible = false; }
    void Pulsar(Boton boton) { emit Pulsado(boton); }

    bool disponible = true;
    bool visible = false;
    QIcon icono;
    QString tip;
};

// The rows of the window's list, each as its four texts.
QList<QStringList> FilasDe(const frmMonitor &ventana);
// The texts of the row of `nombre`; empty when there is none.
QStringList FilaDe(const frmMonitor &ventana, const QString &nombre);

// A monitor window of an installation with the fake tray and a clock fixed
// at 4 March 2026 09:00.
class MonitorPrueba
{
public:
    explicit MonitorPrueba(bool conBandeja = true);
    static inline const QDateTime Ahora {QDate(2026, 3, 4), QTime(9, 0)};

    InstalacionMonitor inst;
    BandejaFalsa *bandeja = nullptr; // the window owns it
    std::unique_ptr<frmMonitor> ventana;

    QTreeWidget *Lista() const;
    QLineEdit *Segundos() const;
    QTimer *Temporizador() const;
    QPushButton *Boton(const char *nombre) const;
    QList<QStringList> Filas() const { return FilasDe(*ventana); }
    QStringList Fila(const QString &nombre) const { return FilaDe(*ventana, nombre); }
};

} // namespace prueba
