/*
 * Holds three secrets in memory and moves them to and from a settings file in enciphered form. One
 * static table ties section and key names to the member with the value, and emptying, reading,
 * enciphering and copying all loop over it, so both directions use the same names and cipher
 * context. Reading gathers errors and goes on where it can; enciphering stops at the first one and
 * hands the finished entries to the caller, who has to write them.
 */
#include "nuvex/ajustes/SecretosConfiguracion.h"

#include "nuvex/ajustes/CamposConfiguracion.h"
#include "nuvex/ajustes/ClaveInstalacion.h"

#include "plataforma/PerfilPrivado.h"

namespace nuvex {

struct SecretosConfiguracion::Secreto
{
    const char *seccion;
    const char *clave;
    // Points to a member of the class, not to an object, so one static table serves all instances:
    // `this->*miembro` or `copia.*miembro` picks the holder.
    ClaveSecretaPtr SecretosConfiguracion::*miembro;

    QString Seccion() const { return QString::fromLatin1(seccion); }
    QString Clave() const { return QString::fromLatin1(clave); }
    // What the cipher binds the value to, so that it cannot be moved to
    // another key.
    QByteArray Contexto() const { return QByteArray("salvix/master.ini/") + seccion + '/' + clave; }
};

const QList<SecretosConfiguracion::Secreto> &SecretosConfiguracion::Todos()
{
    static const QList<Secreto> secretos = {
        {"Controlador", "Password", &SecretosConfiguracion::m_servicio},
        {"Controlador", "ClavePaso", &SecretosConfiguracion::m_paso},
        {"Controlador", "ClaveCifrado", &SecretosConfiguracion::m_cifrado},
    };
    return secretos;
}

SecretosConfiguracion::SecretosConfiguracion()
    : m_servicio(std::make_shared<ClaveSecreta>())
    , m_paso(std::make_shared<ClaveSecreta>())
    , m_cifrado(std::make_shared<ClaveSecreta>())
{
}

SecretosConfiguracion::~SecretosConfiguracion() = default;

void SecretosConfiguracion::setServicio(const ClaveSecretaPtr &clave)
{
    m_servicio = clave ? clave : std::make_shared<ClaveSecreta>();
}

void SecretosConfiguracion::setPaso(const ClaveSecretaPtr &clave)
{
    m_paso = clave ? clave : std::make_shared<ClaveSecreta>();
}

void SecretosConfiguracion::setCifrado(const ClaveSecretaPtr &clave)
{
    m_cifrado = clave ? clave : std::make_shared<ClaveSecreta>();
}

void SecretosConfiguracion::Vaciar()
{
    for (const auto &secreto : Todos())
        (this->*secreto.miembro)->setValor(QString());
}

void SecretosConfiguracion::Leer(const QString &archivo, QStringList *errores)
{
    QByteArray clave;
    bool claveLeida = false;
    for (const auto &secreto : Todos()) {
        const QString texto = plataforma::PerfilPrivado::Leer(
            archivo, secreto.Seccion(), secreto.Clave(), QString(), CamposConfiguracion::LecturaCompleta);
        if (texto.isEmpty())
            continue;
        const QString donde = QStringLiteral("la clave %1 de la sección %2").arg(secreto.Clave(), secreto.Seccion());
        if (!ClaveInstalacion::EsCifrado(texto)) {
            errores->append(donde + QStringLiteral(" guarda un valor sin cifrar"));
            continue;
        }
        // Fetched at the first enciphered value and reused for the rest, so a file whose secrets
        // are all empty loads without an installation key.
        if (!claveLeida) {
            QString error;
            if (!ClaveInstalacion::Obtener(archivo, false, clave, error)) {
                errores->append(error);
                // Without the installation key the remaining secrets cannot be read either, so one
                // error stands for all.
                break;
            }
            claveLeida = true;
        }
        QString valor;
        if (ClaveInstalacion::Descifrar(clave, texto, secreto.Contexto(), valor))
            (this->*secreto.miembro)->setValor(valor);
        else
            errores->append(donde + QStringLiteral(" no se puede descifrar con la clave de instalación"));
    }
    ClaveInstalacion::Borrar(clave);
}

bool SecretosConfiguracion::Cifrar(const QString &archivo, QList<EscrituraIni> *escrituras, QString *error) const
{
    bool haySecretos = false;
    // With three empty values no installation key is asked for, and saving them creates no key
    // file.
    for (const auto &secreto : Todos())
        haySecretos = haySecretos || !(this->*secreto.miembro)->Valor().isEmpty();
    QByteArray clave;
    if (haySecretos && !ClaveInstalacion::Obtener(archivo, true, clave, *error))
        return false;
    // Gathered aside and appended only once all three are done, so a failure leaves the caller's
    // list as it was.
    QList<EscrituraIni> cifradas;
    for (const auto &secreto : Todos()) {
        const QString valor = (this->*secreto.miembro)->Valor();
        QString guardado;
        if (!valor.isEmpty()) {
            guardado = ClaveInstalacion::Cifrar(clave, valor, secreto.Contexto());
            if (guardado.isEmpty()) {
                ClaveInstalacion::Borrar(clave);
                *error = QStringLiteral("no se pudo cifrar la clave %1.").arg(secreto.Clave());
                return false;
            }
        }
        // An empty value is listed too, so that a cleared secret replaces its old text.
        cifradas.append({secreto.Seccion(), secreto.Clave(), guardado});
    }
    ClaveInstalacion::Borrar(clave);
    escrituras->append(cifradas);
    return true;
}

void SecretosConfiguracion::CopiarEn(SecretosConfiguracion &copia) const
{
    // Copies the texts, not the pointers, so the two objects keep separate holders.
    for (const auto &secreto : Todos())
        (copia.*secreto.miembro)->setValor((this->*secreto.miembro)->Valor());
}

} // namespace nuvex
