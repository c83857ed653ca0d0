#pragma once

#include "client/core/SesionBqz.h"

#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ListaParametros.h"

#include <QString>

#include <functional>

// What the log-on dialog does with a user code and a password: the stored
// account logs on again (CON on the process-wide client, rebuilt from the
// settings), another account is validated against the central hosts (IDC)
// and its record stored. The settings are saved only after a success; a
// failed attempt leaves the user code and the password in the settings as
// they were, so a retry is judged against the account that is really stored.
class InicioSesion
{
public:
    enum class Resultado {
        Incompleto, // a field was blank; warned, nothing sent
        FalloConexion, // CON failed: the dialog empties the password box
        FalloValidacion, // IDC or the storing failed: the password box keeps its text
        FalloGuardado, // logged on, but the settings refused the save (reported)
        Conectado,
    };

    // Notes the stored user code of the settings of `sesion` as it stands now.
    InicioSesion(SesionBqz &sesion, const QString &carpetaProgramas);

    QString UsuarioAlmacenado() const { return m_usuarioAlmacenado; }

    // `habilitarBoton` follows the state of the dialog's "Conectar" button.
    Resultado Conectar(const QString &usuario, const QString &clave, const std::function<void(bool)> &habilitarBoton);

    // Stores the account record of a successful IDC into the settings: the
    // endpoints as received, the dates and the quota converted. False, with
    // nothing stored, when a field does not convert.
    static bool GuardarDatosCuenta(nuvex::Configuracion &config, const nuvex::ListaParametros &respuesta);

    // The messages of a failed CON or MSS.
    static QString TextoErrorConexion(int numero, const QString &descripcion);

private:
    void Restaurar(const QString &clave);

    SesionBqz &m_sesion;
    QString m_carpetaProgramas;
    QString m_usuarioAlmacenado;
};
