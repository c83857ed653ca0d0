/*
 * Prepares the files of a test installation and puts a real monitor window over them, with a fake
 * tray and a fixed clock. Building the fixture does not load the window: a test first adds tasks
 * or damages files, then calls Cargar itself. The helpers find the widgets by object name and read
 * the list back as plain text.
 */
#include "InstalacionMonitor.h"

#include "dao/Database.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "testsupport/Archivos.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace prueba {

InstalacionMonitor::InstalacionMonitor()
{
    EscribirSlave();
    // An empty Cat matches no task, so every row starts as "Esperando" until a test writes a name
    // there.
    salvix::test::EscribirArchivo(MasterComun(), QByteArray("[PROGRAMADOR]\nCat=\nPorcen=0\n"));
    dao::Database::CrearPlantilla(RutaBD());
}

void InstalacionMonitor::AgregarTarea(const QString &nombre, bool activa, const QDateTime &ultima) const
{
    const auto bd = dao::Database::Abrir(RutaBD());
    nuvex::TareaProgramada tarea;
    tarea.setBD(bd);
    tarea.setNombre(nombre);
    tarea.setActiva(activa);
    tarea.setHoraInicio(QStringLiteral("10:15"));
    tarea.setFechaInicio(QDate(2020, 1, 1));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(tarea.Guardar());
    if (ultima.isValid()) {
        ASSERT_TRUE(nuvex::TareaProgramada::RegistrarUltimaEjecucion(*bd, nombre, ultima));
    }
}

MonitorPrueba::MonitorPrueba(bool conBandeja)
{
    auto falsa = std::make_unique<BandejaFalsa>();
    falsa->disponible = conBandeja;
    // Taken before the move below empties `falsa`; the pointer is valid only while `ventana`
    // lives.
    bandeja = falsa.get();
    ventana = std::make_unique<frmMonitor>(
        std::move(falsa), inst.Programas(), std::make_shared<plataforma::RelojFijo>(Ahora));
    // The error wait blocks Cargar, so 20 ms replaces the default 5000.
    ventana->setEsperaError(20);
}

QTreeWidget *MonitorPrueba::Lista() const
{
    return ventana->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
}

QLineEdit *MonitorPrueba::Segundos() const
{
    // The error window, a child of this one, also has a "Text1"; the QLineEdit type tells them
    // apart.
    return ventana->findChild<QLineEdit *>(QStringLiteral("Text1"));
}

QTimer *MonitorPrueba::Temporizador() const
{
    return ventana->findChild<QTimer *>(QStringLiteral("Timer1"));
}

QPushButton *MonitorPrueba::Boton(const char *nombre) const
{
    return ventana->findChild<QPushButton *>(QLatin1String(nombre));
}

QList<QStringList> FilasDe(const frmMonitor &ventana)
{
    QList<QStringList> filas;
    const auto *lista = ventana.findChild<QTreeWidget *>(QStringLiteral("ListView1"));
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QStringList textos;
        for (int c = 0; c < lista->columnCount(); ++c)
            textos.append(lista->topLevelItem(i)->text(c));
        filas.append(textos);
    }
    return filas;
}

QStringList FilaDe(const frmMonitor &ventana, const QString &nombre)
{
    for (const QStringList &fila : FilasDe(ventana)) {
        // The name is compared with case, and the first match wins.
        if (fila.value(0) == nombre)
            return fila;
    }
    return {};
}

} // namespace prueba
