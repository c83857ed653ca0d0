/*
 * Answers a picker request by running one QFileDialog on the stack: the request's kind selects the
 * accept and file modes, and the chosen paths are copied out before the dialog is destroyed.
 */
#include "plataforma/DialogosArchivoQt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace plataforma {

QStringList DialogosArchivoQt::Elegir(const Peticion &peticion)
{
    // With neither a named owner nor an active window this stays null, and the dialog opens
    // without a parent.
    QWidget *propietario = peticion.propietario ? peticion.propietario : QApplication::activeWindow();
    QFileDialog dialogo(propietario, peticion.titulo, peticion.carpeta.isEmpty() ? QDir::homePath() : peticion.carpeta,
        peticion.filtro);
    dialogo.setObjectName(QStringLiteral("DialogosArchivoQt"));
    switch (peticion.tipo) {
    case Tipo::Abrir:
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFile);
        break;
    case Tipo::AbrirVarios:
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFiles);
        break;
    case Tipo::Guardar:
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet, which ExistingFile would refuse.
        dialogo.setFileMode(QFileDialog::AnyFile);
        dialogo.setDefaultSuffix(peticion.sufijo);
        break;
    case Tipo::Carpeta:
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::Directory);
        dialogo.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    // exec() runs its own event loop, so other events of the program are handled before this
    // returns.
    if (dialogo.exec() != QDialog::Accepted)
        return {};
    QStringList rutas;
    for (const QString &ruta : dialogo.selectedFiles())
        rutas.append(QDir::toNativeSeparators(ruta));
    return rutas;
}

} // namespace plataforma
