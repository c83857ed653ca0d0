#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace servicio {

// The command line of salvix-servidor:
//   serve --repositorio DIR --escuchar HOST:PUERTO [--appsm NOMBRE]
//         [--certificado F --clave F] [--publico HOST:PUERTO]
//   cuenta --repositorio DIR --usuario U --cuota BYTES   (password on stdin)
//   contrato --repositorio DIR                          (text on stdin)
// Plain HTTP is served on loopback addresses only: every request carries an
// account's password or session.
class OpcionesServidor
{
public:
    enum class Orden { Servir, Cuenta, Contrato };

    // The options, or nothing with the reason in `error`. `argumentos` leaves
    // out the program name.
    static std::optional<OpcionesServidor> Analizar(const QStringList &argumentos, QString *error);
    // "HOST:PUERTO" or "[IPv6]:PUERTO" (port 0 to 65535).
    static bool SepararExtremo(const QString &texto, QString *host, int *puerto);
    static bool EsLoopback(const QString &host);
    static QString Uso();

    Orden orden = Orden::Servir;
    QString repositorio;
    QString host;
    int puerto = 0;
    QString appSM = QStringLiteral("salvix");
    QString certificado;
    QString clave;
    QString hostPublico; // what IDC names; empty: the listening address
    int puertoPublico = -1;
    QString usuario;
    qint64 cuota = 0;
};

} // namespace servicio
