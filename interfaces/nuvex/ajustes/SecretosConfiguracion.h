#pragma once

#include "nuvex/ajustes/ClaveSecreta.h"
#include "nuvex/ajustes/EscrituraIni.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace nuvex {

// The three secrets of an installation's settings (the service password,
// the pass key and the cipher key) and how they are kept in master.ini:
// never in the clear, always enciphered under the installation key (see
// ClaveInstalacion) with the key's place as context. `Password` keeps the
// key the programs test for non-emptiness. Configuracion is its public face.
class SecretosConfiguracion
{
public:
    SecretosConfiguracion();
    ~SecretosConfiguracion();
    SecretosConfiguracion(const SecretosConfiguracion &) = delete;
    SecretosConfiguracion &operator=(const SecretosConfiguracion &) = delete;

    // The holders, never null: setting none puts an empty one in its place.
    const ClaveSecretaPtr &Servicio() const { return m_servicio; }
    void setServicio(const ClaveSecretaPtr &clave);
    const ClaveSecretaPtr &Paso() const { return m_paso; }
    void setPaso(const ClaveSecretaPtr &clave);
    const ClaveSecretaPtr &Cifrado() const { return m_cifrado; }
    void setCifrado(const ClaveSecretaPtr &clave);

    // Empties the three values (in the holders themselves).
    void Vaciar();
    // Reads and deciphers the three keys of `archivo`; an empty key leaves
    // its value as it is. A value in the clear or one that does not decipher
    // is named in `errores`, as is an installation key that cannot be had.
    void Leer(const QString &archivo, QStringList *errores);
    // Appends the three keys to write into `archivo`, enciphered ("" for an
    // empty value). False, with the reason in `error` and nothing appended,
    // when the installation key cannot be had or a value not enciphered.
    bool Cifrar(const QString &archivo, QList<EscrituraIni> *escrituras, QString *error) const;
    // Puts these values into the holders of `copia`.
    void CopiarEn(SecretosConfiguracion &copia) const;

private:
    struct Secreto;
    static const QList<Secreto> &Todos();

    ClaveSecretaPtr m_servicio;
    ClaveSecretaPtr m_paso;
    ClaveSecretaPtr m_cifrado;
};

} // namespace nuvex
