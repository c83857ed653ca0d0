#pragma once

#include <QString>

#include <optional>

namespace plataforma {

// The registry of the programs, kept in files: one INI file per hive, one
// section per key path (below the hive, without letter case), one line per
// value: "<name>=<type>:<data>" with the types "sz", "expand_sz" and "dword"
// and "%XX" escapes for "%", control characters and blanks at the ends. The
// default value of a key is stored under the name "@". A line written by hand
// without a known type prefix reads as a text value.
//
// Where the files live:
// - with a root folder (given to the constructor, else named by the
//   environment variable SALVIX_REGISTRO): both hives in it, as
//   "HKEY_LOCAL_MACHINE.ini" and "HKEY_CURRENT_USER.ini";
// - otherwise HKEY_LOCAL_MACHINE in "<program folder>/registro/": machine-wide
//   data belongs to the installation, which lives in one writable folder that
//   every account and the scheduler share; and HKEY_CURRENT_USER in
//   "<config home>/salvix/registro/", the user's own settings folder
//   ($XDG_CONFIG_HOME, else ~/.config).
//
// The key HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run
// starts programs at log-on, so its values are desktop autostart entries
// instead: "<config home>/autostart/<name>.desktop" with the program's
// absolute path, quoted, as its Exec line. Its values are text values that
// hold one absolute program path (surrounding double quotes allowed, no
// arguments); reading answers that path, deleting removes the entry.
class RegistroAlmacen
{
public:
    enum class Colmena : quint32 { HKEY_CURRENT_USER = 0x80000001u, HKEY_LOCAL_MACHINE = 0x80000002u };
    enum class Tipo { Texto = 1, TextoExpandible = 2, Numero = 4 };

    struct Valor
    {
        Tipo tipo = Tipo::Texto;
        QString texto; // Texto, TextoExpandible
        quint32 numero = 0; // Numero

        static Valor DeTexto(const QString &texto) { return {Tipo::Texto, texto, 0}; }
        static Valor DeNumero(quint32 numero) { return {Tipo::Numero, QString(), numero}; }
        bool operator==(const Valor &) const = default;
    };

    RegistroAlmacen();
    explicit RegistroAlmacen(const QString &raiz);

    // Key paths begin with the hive ("HKEY_LOCAL_MACHINE" or "HKLM",
    // "HKEY_CURRENT_USER" or "HKCU"); "\" separates the keys, and empty parts
    // (a doubled or a final "\") count for nothing. Names compare without
    // regard to letter case. A read answers nothing for a missing or unreadable
    // value; a write or a deletion answers false for a key path it cannot
    // place or a value it cannot store, and when the file cannot be written.
    std::optional<Valor> Leer(const QString &clave, const QString &nombre) const;
    // The value when it is of type Texto.
    std::optional<QString> LeerTexto(const QString &clave, const QString &nombre) const;
    [[nodiscard]] bool Escribir(const QString &clave, const QString &nombre, const Valor &valor);
    [[nodiscard]] bool EscribirTexto(const QString &clave, const QString &nombre, const QString &texto);
    // True when the value is gone afterwards, also when there was none.
    [[nodiscard]] bool Borrar(const QString &clave, const QString &nombre);

    QString ArchivoColmena(Colmena colmena) const;
    static QString CarpetaAutoarranque();
    static std::optional<Colmena> ColmenaDe(const QString &clave);

private:
    QString m_raiz;
};

} // namespace plataforma
