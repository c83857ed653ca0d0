#pragma once

#include "selector/NucleoSelector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace archpick::prueba {

// Folders and files for a test, inside the test's own home folder (each case
// gets a fresh one), so that "Carpeta personal" of the namespace leads to them.
class ArbolPrueba
{
public:
    ArbolPrueba();

    QString Raiz() const { return m_raiz; }
    // Absolute path of a path relative to the fixture's root.
    QString Ruta(const QString &relativa) const;
    void Carpeta(const QString &relativa) const;
    void Archivo(const QString &relativa, qint64 bytes) const;
    // `ancho` sub-folders per folder down to `niveles` levels below `relativa`.
    void Ramas(const QString &relativa, int ancho, int niveles) const;
    void Enlace(const QString &relativa, const QString &destino) const;

private:
    QString m_raiz;
};

// The tree node of a path below the home folder, reached the way a user
// would: from the desktop through "Carpeta personal", expanding each folder
// on the way. Null when the path is not there.
NodoSelector *AbrirNodo(NucleoSelector &nucleo, const QString &ruta);
// A child of a node by its text; null when it has none.
NodoSelector *Hijo(NodoSelector *nodo, const QString &texto);
// The list row of a path, or -1.
int FilaDe(NucleoSelector &nucleo, const QString &ruta);

} // namespace archpick::prueba
