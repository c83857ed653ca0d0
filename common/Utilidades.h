#pragma once

// Shared procedures that every program links: texts and paths, files and
// folders, INI files, sizes, names, versions and the markers of the data of
// integrated applications. Nothing here needs a display; the procedures that
// do live in common/UtilidadesGui.h.
//
// Paths are native: "/" separates components, an absolute path plays the part
// of a drive path, "//server/share/..." is a network path and so is any path
// that lies on a network file system. Texts compare exactly (case counts)
// unless a procedure says otherwise.

#include "common/ErrorEjecucion.h"
#include "nuvex/base/CaracteresNombre.h"

#include <QDate>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariant>

#include <concepts>
#include <optional>
#include <type_traits>

namespace dao {
class Recordset;
struct DefinicionCampo;
} // namespace dao

namespace Utilidades {

// ---------------------------------------------------------------------------
// Markers inside catalogue paths and names.

// Constants, so that no order of initialisation between files can find them
// empty.
inline constexpr QLatin1String MarcaAccess {"[:.ACCESS.:]"};
inline constexpr QLatin1String MarcaSQLServer {"[:.SQLServer.:]"};
inline constexpr QLatin1String PrefijoED {"ED://"};
inline constexpr QLatin1String NombreProducto {"Salvix"};

// ---------------------------------------------------------------------------
// Texts and paths. The separators are single characters ('/', '.'); the
// three split procedures search from the end.

// The text with `separador` appended unless it already ends with it; "" stays "".
QString AgregarSeparador(const QString &texto, QChar separador);
// The text without its last character when that is `separador`. A lone "/"
// is the root folder and stays "/".
QString QuitarSeparador(const QString &texto, QChar separador);
// The part after the last separator; the whole text when there is none.
QString TextoTrasUltimo(const QString &texto, QChar separador);
// The part before the last separator; the whole text when there is none.
QString TextoAntesDeUltimo(const QString &texto, QChar separador);
// The part after the last separator; "" when there is none.
QString TextoTrasUltimoOVacio(const QString &texto, QChar separador);

// True for an absolute path ("/..."), except the network form "//server...".
bool EsRutaLocal(const QString &ruta);
// True for "//server/..." (not "///...") and for an absolute path that lies
// on a network file system (cifs, smb3, nfs, nfs4, fuse.sshfs).
bool EsRutaUNC(const QString &ruta);
// The server of a network path: for "//server/share/x" it is "server"; for a
// path on a network file system it is the host of that share; "" for any
// other absolute path. Raises ErrorEjecucion (ArgumentoNoValido) for a text
// with no "/" after its second character ("//server" alone).
QString ServidorDeRutaUNC(const QString &ruta);

bool EsMarcaAccess(const QString &nombre);
bool EsMarcaSQLServer(const QString &nombre);
bool EsMarcaBaseDatos(const QString &nombre);
// The name with every "[:.SQLServer.:]" and then every "[:.ACCESS.:]" removed.
QString QuitarMarcasBaseDatos(const QString &nombre);
// The path with every "ED://" removed ("ED:///srv/x" gives "/srv/x").
QString QuitarPrefijoED(const QString &ruta);

// ---------------------------------------------------------------------------
// Collections and records.

namespace detalle {
template <typename C, typename K>
concept BuscaPorContains = requires(const C &c, const K &k)
{
    {
        c.contains(k)
        } -> std::convertible_to<bool>;
};

// The item an iterator of a keyed collection points at: the value of a Qt
// container, the mapped value of a standard map.
template <typename It> decltype(auto) ValorDe(const It &it)
{
    if constexpr (requires { it.value(); })
        return it.value();
    else if constexpr (requires { it->second; })
        return (it->second);
    else
        return *it;
}

bool EsVarianteDeTexto(const QVariant &valor);
} // namespace detalle

// True when the keyed collection (QHash, QMap, std::map, ... or any type with
// contains() or find()) yields an item for the key; False when it does not or
// the look-up fails.
template <typename C, typename K> bool ExisteObjetoEnColeccion(const C &coleccion, const K &clave) noexcept
{
    try {
        if constexpr (detalle::BuscaPorContains<C, K>)
            return coleccion.contains(clave);
        else
            return coleccion.find(clave) != coleccion.end();
    } catch (...) {
        return false;
    }
}
// The fields of a table definition: True when one is named `nombre`, letter
// case ignored.
bool ExisteObjetoEnColeccion(const QList<dao::DefinicionCampo> &campos, const QString &nombre);

// True when the keyed collection yields an item for the key that reads as a
// text: a text, a number or a date; not an empty or null value nor an object.
template <typename C, typename K> bool ExisteTextoEnColeccion(const C &coleccion, const K &clave) noexcept
{
    try {
        const auto it = coleccion.find(clave);
        if (it == coleccion.end())
            return false;
        using Valor = std::decay_t<decltype(detalle::ValorDe(it))>;
        if constexpr (std::is_same_v<Valor, QVariant>)
            return detalle::EsVarianteDeTexto(detalle::ValorDe(it));
        else
            return std::is_constructible_v<QString, Valor> || std::is_arithmetic_v<Valor>;
    } catch (...) {
        return false;
    }
}

// True when the recordset has records (it is not at its beginning and its end
// at once); False for no recordset.
bool HayRegistros(const dao::Recordset *registros);

// ---------------------------------------------------------------------------
// Files and folders. Every procedure but TamanoArchivo answers False on any
// failure.

// True when `ruta` is a file (not a folder) that can be opened for reading.
bool PuedeAbrirArchivo(const QString &ruta);
// True when the path exists and is not a folder (links are followed).
bool EsArchivo(const QString &ruta);
bool ExisteArchivo(const QString &ruta);
// True when the path exists and is a folder (links are followed).
bool ExisteCarpeta(const QString &ruta);
// Moves or renames a file; refuses when the source is no file or the target
// exists. Works across file systems.
bool MoverArchivo(const QString &origen, const QString &destino);
// Deletes a file; a read-only file (no owner write permission) only when
// `forzar` is true.
bool BorrarArchivo(const QString &ruta, bool forzar);
// The size of the file in bytes. Raises ErrorEjecucion (ArchivoNoEncontrado)
// when there is no such file.
double TamanoArchivo(const QString &ruta);
// Moves every entry (files and folders) of `origen` into `destino`, which is
// created when missing: a rename where both lie on one file system, else a
// copy (overwriting) followed by the removal of the copied sources, which are
// kept whole when any copy fails. Refuses a target inside the source. The
// error is the answer; none means success. Widgets show it through
// MoverContenidoCarpeta (common/UtilidadesGui.h).
[[nodiscard]] std::optional<ErrorEjecucion> MoverContenido(const QString &origen, const QString &destino);
// Copies a file or a folder tree without asking: into `destino` when that is
// an existing folder, else as `destino` (missing folders are made); existing
// files are overwritten. `resultado` receives 0 on success, else the number of
// the error. True on success.
bool CopiarCarpetaSilenciosa(const QString &origen, const QString &destino, int &resultado);

// ---------------------------------------------------------------------------
// INI files (private-profile semantics: a read answers "" for a missing file,
// section or key; a write touches one key and creates the file and the
// section when missing).

// The value, blanks removed at both ends, at most 254 characters.
QString LeerIni(const QString &seccion, const QString &clave, const QString &archivo);
// The text EscribirIni writes for a number or a date.
QString TextoIni(double valor);
QString TextoIni(const QDateTime &valor);
QString TextoIni(const QDate &valor);

// Writes the value as text: numbers in the Spanish form (decimal comma, no
// grouping), dates as "yyyy-MM-dd HH:mm:ss" (a date alone "yyyy-MM-dd").
// Answers non-zero on success.
int EscribirIni(const QString &seccion, const QString &clave, const QString &valor, const QString &archivo);
int EscribirIni(const QString &seccion, const QString &clave, const char *valor, const QString &archivo);
int EscribirIni(const QString &seccion, const QString &clave, const QDateTime &valor, const QString &archivo);
int EscribirIni(const QString &seccion, const QString &clave, const QDate &valor, const QString &archivo);
template <std::integral T>
requires(!std::same_as<T, bool>) int EscribirIni(
    const QString &seccion, const QString &clave, T valor, const QString &archivo)
{
    return EscribirIni(seccion, clave, QString::number(valor), archivo);
}
template <std::floating_point T>
int EscribirIni(const QString &seccion, const QString &clave, T valor, const QString &archivo)
{
    return EscribirIni(seccion, clave, TextoIni(static_cast<double>(valor)), archivo);
}
// No text form of a truth value is agreed for the files: refused at compile time.
int EscribirIni(const QString &, const QString &, bool, const QString &) = delete;
// The value as stored (no trimming of its own), at most `tamanoBuffer` - 1
// characters; "" when the key is missing or its value is the key name itself
// (letter case counts).
QString LeerIniOVacio(const QString &seccion, const QString &clave, const QString &archivo, int tamanoBuffer);

// ---------------------------------------------------------------------------
// Messages.

// Standard message-box flags: a button set, an icon and the default button.
namespace Indicadores {
inline constexpr quint32 Aceptar = 0;
inline constexpr quint32 AceptarCancelar = 1;
inline constexpr quint32 AnularReintentarOmitir = 2;
inline constexpr quint32 SiNoCancelar = 3;
inline constexpr quint32 SiNo = 4;
inline constexpr quint32 ReintentarCancelar = 5;
inline constexpr quint32 IconoError = 16;
inline constexpr quint32 IconoPregunta = 32;
inline constexpr quint32 IconoAviso = 48;
inline constexpr quint32 IconoInformacion = 64;
inline constexpr quint32 SegundoBotonPorDefecto = 256;
inline constexpr quint32 TercerBotonPorDefecto = 512;
} // namespace Indicadores

// Standard answer codes.
namespace Respuestas {
inline constexpr int Aceptar = 1;
inline constexpr int Cancelar = 2;
inline constexpr int Anular = 3;
inline constexpr int Reintentar = 4;
inline constexpr int Omitir = 5;
inline constexpr int Si = 6;
inline constexpr int No = 7;
} // namespace Respuestas

// Shows a modal message box through the programs' one message facility
// (plataforma::Mensajes: a real box where there is a display) and answers the
// button pressed; 0 when none could be shown. An empty title becomes
// "Salvix". The text is always shown as plain text.
int MostrarMensaje(
    const QString &mensaje, quint32 indicadores = Indicadores::Aceptar, const QString &titulo = QString());

// ---------------------------------------------------------------------------
// Sizes and names.

// A size text: the value divided by the base (1024 for modo 1, else 1000)
// while it is above base - 1 and the unit is below "PB"; rounded to
// `decimales` with halves to even; decimal comma, no grouping, no trailing
// zeros; the unit follows with no blank ("999bytes", "1,54KB"). With
// `prefijoIEC` and modo other than 2, "KiB", "MiB" ...
QString FormatearTamano(double valor, int decimales = 2, int modo = 2, bool prefijoIEC = true);

// The characters that no file or catalogue name may hold.
inline constexpr QLatin1String CaracteresProhibidos = nuvex::CaracteresNombre::Prohibidos;
// True when no character of `prohibidos` occurs in the text.
bool SinCaracteres(const QString &texto, const QString &prohibidos);
// Same, and the text holds no control character (0 to 31 and 127) either.
bool SinCaracteresNiControl(const QString &texto, const QString &prohibidos);
// True when the name holds none of the nine forbidden characters; with
// `estricto` 1 nor a control character.
bool EsNombreValido(const QString &nombre, int estricto);

// The fixed explanation of the retention policy.
QString TextoPoliticaRetencion();

// ---------------------------------------------------------------------------
// System and versions.

// The code of a system version from its platform, major and minor numbers
// ("W2K", "WXP", "VISTA", ">VISTA", "¿...?" ...).
QString CodigoVersionSistema(int plataforma, int mayor, int menor);
// The code of the running system: every system this program runs on is a
// modern one (">VISTA").
QString VersionSistema();
// The product version of an executable's version resource (a Windows
// executable of an integrated application), four numbers joined by ".", and
// in `descripcion` its FileDescription. A file without version resource (any
// native program, a missing or damaged file) gives "" and leaves
// `descripcion` as it was.
QString VersionProducto(const QString &ruta, QString &descripcion);
// Always False: a built program never runs inside a development environment.
bool EnEntornoDesarrollo();
// Powers the computer off; every failure is ignored.
void ApagarSistema();
// Waits `milisegundos` on the calling thread in 10 ms steps, delivering the
// pending events after each step, so windows shown meanwhile paint and
// timers fire. Nothing happens for 0 or less.
void Esperar(int milisegundos);

} // namespace Utilidades
