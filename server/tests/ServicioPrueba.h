#pragma once

#include "ClienteServicio.h"

#include "server/Servicio.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace prueba {

inline const QString kClaveAna = QStringLiteral("clave-ana-1");
inline const QString kClaveBeto = QStringLiteral("clave-beto-2");
constexpr qint64 kCuota = 10'000'000;

// A piece's identifier: the SHA-256 of its bytes, in hexadecimal.
QString IdPieza(const QByteArray &datos);

// A run log as the client composes it.
QString Registro(const QString &codigo, const QString &fecha, const QString &descripcion,
    const QString &usuario = QStringLiteral("ana"), const QString &equipo = QStringLiteral("PC-1"),
    const QStringList &entradas = {QStringLiteral("1\t2024-05-10 10:00:00\tinicio")});

// A repository with the accounts ana and beto, each with a client logged on,
// the service's clock at `ahora` (tests move it), and the requests of a copy
// that most tests make.
class ServicioPrueba : public ::testing::Test
{
protected:
    void SetUp() override;

    Respuesta Crudo(const QByteArray &cuerpo);

    // Closes the service, runs `sentencias` on its database as an older
    // build would have left it, and opens the service again (ana's client
    // anew; beto's is gone).
    void ReabrirTras(const std::vector<const char *> &sentencias);

    // Stores a piece for the client's account and answers its identifier.
    QString Pieza(ClienteServicio &c, const QByteArray &datos);
    QString Ibk(ClienteServicio &c, const QString &catalogo);
    Respuesta SarCompleta(ClienteServicio &c, const QString &idBackup, const QString &ruta, const QStringList &piezas,
        const QString &tamano = QStringLiteral("100"));
    Respuesta SarDiferencial(ClienteServicio &c, const QString &idBackup, const QString &ruta, const QString &base,
        const QStringList &piezas);
    Respuesta Fbk(ClienteServicio &c, const QString &idBackup, const QString &maximo = QStringLiteral("0"),
        const QString &resultado = QStringLiteral("0"));
    QStringList LineasOcb(ClienteServicio &c, const QString &idBackup, QString *frontera = nullptr);
    QList<QStringList> FilasLc(ClienteServicio &c, const QString &desde = QStringLiteral("2024-01-01"),
        const QString &hasta = QStringLiteral("2024-12-31"));
    // Piece files on disk, whatever the folder layout (temporary files aside).
    int ArchivosDePiezas();

    salvix::test::CarpetaTemporal carpeta;
    QDateTime ahora {QDate(2024, 5, 10), QTime(10, 0, 0)};
    std::unique_ptr<servicio::Servicio> servicio;
    std::unique_ptr<ClienteServicio> ana;
    std::unique_ptr<ClienteServicio> beto;
};

} // namespace prueba
