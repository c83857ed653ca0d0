#pragma once

#include "InstalacionBqz.h"

#include "nuvex/canal/ClientePeticiones.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

namespace salvix::test {

// An account of the embedded service with real data made through its own
// requests (catalogues, stored copies with their files and pieces, run
// logs), and the process-wide client logged on to it.
class PeticionesPrueba : public ::testing::Test
{
protected:
    static constexpr const char *kUsuario = "ana";
    static constexpr const char *kClave = "clave-secreta-1";

    using Parametros = QList<QPair<QString, QString>>;

    struct Archivo
    {
        QString ruta;
        QByteArray datos;
        QString modificado = QStringLiteral("2026-03-01 10:00:00");
    };
    struct Copia
    {
        QString idBackup;
        QString idLog;
        QString inicio;
    };

    void SetUp() override;

    // A client of the embedded service for this account (or another
    // password, which the service refuses).
    nuvex::ClientePeticionesPtr NuevoCliente(const QString &clave = QString::fromLatin1(kClave)) const;
    // Runs one request on a client of its own; the answer's fields.
    nuvex::ListaParametrosPtr Pedir(const QString &comando, const Parametros &parametros);
    void GuardarCatalogo(const QString &nombre);
    // A closed stored copy of `catalogo` with the files given (their content
    // stored as one piece each) and a run log of code `codigo`.
    Copia HacerCopia(const QString &catalogo, const QList<Archivo> &archivos, int resultado, const QString &codigo);

    InstalacionBqz instalacion;
};

} // namespace salvix::test
