/*
 * Builds a file tree below "datos" in the home folder for tests, and finds nodes and rows in the
 * selector core by path. Relative names go through Ruta, which gives the absolute form the lookups
 * compare with.
 */
#include "ArbolPrueba.h"

#include "testsupport/Archivos.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace archpick::prueba {

ArbolPrueba::ArbolPrueba()
    : m_raiz(QDir::cleanPath(QDir::homePath()) + QStringLiteral("/datos"))
{
    // The empty name stands for the root itself. A constructor cannot hold ASSERT_TRUE, so the
    // check sits in Carpeta.
    Carpeta(QString());
}

QString ArbolPrueba::Ruta(const QString &relativa) const
{
    return relativa.isEmpty() ? m_raiz : m_raiz + u'/' + relativa;
}

void ArbolPrueba::Carpeta(const QString &relativa) const
{
    ASSERT_TRUE(QDir().mkpath(Ruta(relativa))) << qPrintable(Ruta(relativa));
}

void ArbolPrueba::Archivo(const QString &relativa, qint64 bytes) const
{
    salvix::test::EscribirArchivo(Ruta(relativa), QByteArray(bytes, 'x'));
}

// Goes depth first; ancho 2 and niveles 2 make r0 and r1 with two folders in each, 6 in all.
void ArbolPrueba::Ramas(const QString &relativa, int ancho, int niveles) const
{
    if (niveles == 0)
        return;
    for (int i = 0; i < ancho; ++i) {
        const QString hija = (relativa.isEmpty() ? QString() : relativa + u'/') + QStringLiteral("r%1").arg(i);
        Carpeta(hija);
        Ramas(hija, ancho, niveles - 1);
    }
}

void ArbolPrueba::Enlace(const QString &relativa, const QString &destino) const
{
    // destino is used as given, without going through Ruta.
    ASSERT_TRUE(QFile::link(destino, Ruta(relativa)));
}

NodoSelector *Hijo(NodoSelector *nodo, const QString &texto)
{
    if (!nodo)
        return nullptr;
    for (const auto &h : nodo->hijos) {
        if (h->texto == texto)
            return h.get();
    }
    return nullptr;
}

// Expands each level before looking up its children. Only the home folder and paths below it are
// found; the slash in the test keeps "/home/u2" from passing for "/home/u". The node returned is
// not expanded itself.
NodoSelector *AbrirNodo(NucleoSelector &nucleo, const QString &ruta)
{
    NodoSelector *escritorio = nucleo.Arbol()->Superior(0);
    if (!escritorio)
        return nullptr;
    nucleo.ExpandirNodo(escritorio);
    NodoSelector *nodo = Hijo(escritorio, QStringLiteral("Carpeta personal"));
    const QString personal = nucleo.Espacio().CarpetaPersonal();
    if (!nodo || !(ruta == personal || ruta.startsWith(personal + u'/')))
        return nullptr;
    const QStringList partes = ruta.mid(personal.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString &parte : partes) {
        nucleo.ExpandirNodo(nodo);
        nodo = Hijo(nodo, parte);
        if (!nodo)
            return nullptr;
    }
    return nodo;
}

int FilaDe(NucleoSelector &nucleo, const QString &ruta)
{
    const ModeloListaSelector *lista = nucleo.Lista();
    for (int i = 0; i < lista->NumFilas(); ++i) {
        if (lista->Fila(i).ruta == ruta)
            return i;
    }
    return -1;
}

} // namespace archpick::prueba
