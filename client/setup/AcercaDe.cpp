/*
 * Finds the system-information program through the registry and starts it, and tests for the
 * marker file that opens the test bench. StartSysInfo asks GetKeyValue for up to two registry
 * values and hands the resulting path to the process launcher; every failure along the way ends in
 * the same message. The file test is independent of the registry and keeps no state.
 */
#include "client/setup/AcercaDe.h"

#include "common/Utilidades.h"
#include "plataforma/LanzadorProcesos.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString Raiz = QStringLiteral("HKEY_LOCAL_MACHINE");

bool Iniciar(const QString &programa)
{
    return plataforma::LanzadorProcesos::Actual()->IniciarSeparado(programa, {});
}

} // namespace

const QString AcercaDe::MensajeSinInfo
    = QStringLiteral("La información del sistema no está disponible en este momento");

bool AcercaDe::GetKeyValue(const plataforma::RegistroAlmacen &registro, const QString &raiz, const QString &clave,
    const QString &nombre, QString &valor)
{
    valor.clear();
    const std::optional<plataforma::RegistroAlmacen::Valor> leido
        = registro.Leer(raiz + QLatin1Char('\\') + clave, nombre);
    if (!leido)
        return false;
    if (leido->tipo == plataforma::RegistroAlmacen::Tipo::Texto) {
        valor = leido->texto;
        // A stored text may still carry its terminating zero.
        if (valor.endsWith(QChar(0)))
            valor.chop(1);
    }
    return true;
}

void AcercaDe::StartSysInfo(const plataforma::RegistroAlmacen &registro)
{
    QString ruta;
    bool iniciado = false;
    // The first value found decides: a PATH that exists but does not start is not followed by a
    // try of the second key.
    if (GetKeyValue(registro, Raiz, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"),
            ruta)) {
        iniciado = Iniciar(ruta);
    } else if (GetKeyValue(registro, Raiz, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                   QStringLiteral("MSINFO"), ruta)) {
        const QString programa = Utilidades::AgregarSeparador(ruta, QLatin1Char('/')) + QStringLiteral("MSINFO32.EXE");
        // GetKeyValue also succeeds with an empty text, so the folder is tested before the path
        // built from it is used.
        iniciado = !ruta.isEmpty() && QFile::exists(programa) && Iniciar(programa);
    }
    if (!iniciado)
        Utilidades::MostrarMensaje(MensajeSinInfo, Utilidades::Indicadores::Aceptar);
}

bool AcercaDe::ExisteArchivoPruebas(const QString &carpetaProgramas)
{
    const QString carpeta = Utilidades::AgregarSeparador(carpetaProgramas, QLatin1Char('/'));
    struct stat deCarpeta
    {
    };
    struct stat deArchivo
    {
    };
    if (::stat(QFile::encodeName(carpeta).constData(), &deCarpeta) != 0)
        return false;
    // lstat does not follow a link, so a link fails S_ISREG below. Mode 0644 passes; 0664 fails on
    // its group write bit.
    if (::lstat(QFile::encodeName(carpeta + QStringLiteral("Pruebas")).constData(), &deArchivo) != 0)
        return false;
    return S_ISREG(deArchivo.st_mode) && deArchivo.st_uid == deCarpeta.st_uid
        && (deArchivo.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
