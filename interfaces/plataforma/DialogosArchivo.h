#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace plataforma {

// The pickers of files and folders: every window that asks the user for a file
// to open, a file to save or a folder goes through here, so a test answers for
// the user.
//
// Callers use the four static calls; each answers the chosen path(s), or
// nothing when the user cancelled:
//
//     const QString ruta = plataforma::DialogosArchivo::GuardarArchivo(this,
//         QStringLiteral("Nombre de archivo para volcar el LOG"), QDir::homePath(),
//         QStringLiteral("Archivos TXT (*.txt)"), QStringLiteral("txt"));
//     if (ruta.isEmpty())
//         return; // cancelled
//
// `filtro` is a Qt name filter ("Archivos INI (*.ini)", several separated by
// ";;"); `carpeta` the folder the picker opens in ("" for the user's home).
// A file to save asks before it overwrites an existing file.
//
// A test puts an instance of its own in place with Establecer: its one
// function Elegir receives every request (what the caller asked, in
// `Peticion`) and answers for the user. Without a display the instance in
// place answers "cancelled" and writes the request to standard error;
// programs with a display put a DialogosArchivoQt in place.
class DialogosArchivo
{
public:
    enum class Tipo {
        Abrir, // one existing file
        AbrirVarios, // one or more existing files
        Guardar, // a file to write (may not exist yet)
        Carpeta, // an existing folder
    };

    struct Peticion
    {
        Tipo tipo = Tipo::Abrir;
        QWidget *propietario = nullptr;
        QString titulo;
        QString carpeta;
        QString filtro;
        // Guardar only: appended when the user typed a name without a suffix.
        QString sufijo;
    };

    virtual ~DialogosArchivo();
    // The chosen paths (absolute); an empty list when the user cancelled.
    virtual QStringList Elegir(const Peticion &peticion) = 0;

    static QString AbrirArchivo(
        QWidget *propietario, const QString &titulo, const QString &carpeta, const QString &filtro);
    static QStringList AbrirArchivos(
        QWidget *propietario, const QString &titulo, const QString &carpeta, const QString &filtro);
    static QString GuardarArchivo(QWidget *propietario, const QString &titulo, const QString &carpeta,
        const QString &filtro, const QString &sufijo = QString());
    static QString ElegirCarpeta(QWidget *propietario, const QString &titulo, const QString &carpeta = QString());

    static std::shared_ptr<DialogosArchivo> Actual();
    // nullptr puts the display-free instance back.
    static void Establecer(std::shared_ptr<DialogosArchivo> dialogos);
};

} // namespace plataforma
