#pragma once

#include "InstalacionBqz.h"

#include "client/setup/frmMiPrimeraVez.h"
#include "testsupport/AbridorGrabado.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in the failures.
inline void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}
inline void PrintTo(const QStringList &textos, std::ostream *os)
{
    *os << '[' << textos.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace salvix::test {

// The first-run wizard over a temporary workstation with no slave.ini: the
// template master.ini (hosts: the embedded service, with account "AB12",
// password "Clave1") and the template bqz.mdb in the program folder, HOME
// and XDG folders of its own.
class AsistentePrueba : public ::testing::Test
{
protected:
    static constexpr const char *kUsuario = "AB12";
    static constexpr const char *kClave = "Clave1";

    void SetUp() override;
    void TearDown() override;

    // Shown and active, so that the focus moves as a person would move it.
    void Mostrar(frmMiPrimeraVez &asistente);

    // Page 1 filled in and "Validar" pressed.
    void Validar(frmMiPrimeraVez &asistente, const QString &usuario = QString::fromLatin1(kUsuario),
        const QString &clave = QString::fromLatin1(kClave));
    // A first workstation walked from page 0 to `pagina` (in walk order),
    // each page's input valid: contract accepted, account validated, the
    // data folder `carpetaDatos` when set, key "Clave_1" twice, group A
    // "a@b.com".
    void Llegar(frmMiPrimeraVez &asistente, int pagina);
    void Pulsar(frmMiPrimeraVez &asistente, const char *boton);
    void EscribirClave(frmMiPrimeraVez &asistente, const char *caja, const QString &texto);
    template <typename T> T *Control(frmMiPrimeraVez &asistente, const char *nombre)
    {
        T *control = asistente.findChild<T *>(QString::fromLatin1(nombre));
        EXPECT_NE(control, nullptr) << nombre;
        return control;
    }

    // Every file below `carpeta` with its content (the INI writer's locks
    // left out).
    static QMap<QString, QByteArray> Contenido(const QString &carpeta);

    std::unique_ptr<InstalacionBqz> inst;
    QString carpetaDatos;
    std::shared_ptr<MensajesGrabados> mensajes = std::make_shared<MensajesGrabados>();
    std::shared_ptr<AbridorGrabado> abridor = std::make_shared<AbridorGrabado>();
};

} // namespace salvix::test
