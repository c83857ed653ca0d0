#pragma once

#include <QString>

namespace servicio {

// Checks of the names and texts that clients choose. They are stored as
// values only (never as paths), but they travel back inside separated lists,
// and workstations turn catalogue names into file names.
class ReglasNombres
{
public:
    // The workstation's rule as well: at most 200 characters, and the
    // catalogue's file "<name>.bqc" at most 255 bytes (UTF-8).
    static constexpr int kLongitudCatalogo = 200;
    static constexpr int kBytesArchivoCatalogo = 255;
    static constexpr int kLongitudRuta = 4096;

    // 1 to 200 characters, no control character, no "/" or "\", no blank at
    // either end, neither "." nor "..".
    static bool CatalogoValido(const QString &nombre);
    // A proposed catalogue name made acceptable: forbidden characters become
    // "_", blanks at the ends go, the length is cut. Empty when nothing is left.
    static QString SanearCatalogo(const QString &propuesto);
    // Whether a catalogue name keeps to both lengths; `Recortar` cuts a name
    // (whole characters, blanks at the end dropped) so that it does with
    // `sufijo` after it, and answers both.
    static bool LongitudCatalogoValida(const QString &nombre);
    static QString Recortar(const QString &nombre, const QString &sufijo = {});
    static QString TextoLongitudCatalogo();
    // A file path of a stored copy: 1 to 4096 characters without NUL, CR or
    // LF (its lists are cut at CRLF).
    static bool RutaValida(const QString &ruta);
    // A short code (key id, cipher, hash): 0..maximo characters, no control
    // character.
    static bool CodigoValido(const QString &texto, int maximo);
};

} // namespace servicio
