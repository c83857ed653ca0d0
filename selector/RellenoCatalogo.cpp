/*
 * Shows the folders and files recorded in a stored copy, working from the catalogue alone and not
 * from the disk. CargarArbol must run first: it empties the tree and builds all of it at once,
 * cutting each recorded path into nested keys with ClavesDeRuta. Listar then fills the list for
 * one node, first with its child nodes as folder rows and then with the recorded files if the node
 * is itself an entry. The key of a node is also its catalogue path, which is how marks and
 * contents are found. The row builders add to the instance's count of checked rows, so Listar sets
 * it to 0 beforehand.
 */
#include "selector/RellenoCatalogo.h"

#include "common/Utilidades.h"
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/NucleoSelector.h"
#include "selector/UtilidadesSelector.h"
#include "selector/mWindowDefs.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace archpick {

namespace {

const QString PrefijoED = QStringLiteral("ED://");

// Recorded dates on or before this day (the zero date included) are none.
const QDateTime FechaMinima(QDate(1950, 1, 1), QTime(0, 0));

} // namespace

RellenoCatalogo::RellenoCatalogo(NucleoSelector &nucleo)
    : m_nucleo(nucleo)
{
}

// The first column is the row's text; the other five are filled by position from the column values
// set in FilaCarpeta and FilaArchivo, so all three places must keep the same order.
QList<ColumnaLista> RellenoCatalogo::Columnas()
{
    const Qt::Alignment izquierda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment derecha = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("Nombre"), 200, izquierda},
        {QStringLiteral("Tipo"), 120, izquierda},
        {QStringLiteral("Tipo copia"), 70, izquierda},
        {QStringLiteral("Fecha Modificado"), 100, izquierda},
        {QStringLiteral("Tamaño Descarga"), 80, derecha},
        {QStringLiteral("Tamaño Real"), 80, derecha},
    };
}

QStringList RellenoCatalogo::PartesRuta(const QString &ruta)
{
    QString texto = ruta;
    if (texto.startsWith(QLatin1String("//")))
        texto.remove(0, 2);
    return texto.split(u'/');
}

QList<QPair<QString, QString>> RellenoCatalogo::ClavesDeRuta(const QString &ruta)
{
    QList<QPair<QString, QString>> claves;
    // The data of an integrated application keeps its prefix in every key,
    // so that the catalogue recognises the keys as its own paths.
    // Keys are the recorded paths themselves, letter case included: two
    // folders whose names differ only in case are two nodes, each with its
    // own files and marks.
    QString resto = ruta;
    QString prefijo;
    if (resto.startsWith(PrefijoED, Qt::CaseInsensitive)) {
        // The prefix is found whatever its letter case but is put back exactly as recorded, so the
        // keys stay equal to the catalogue's own paths.
        prefijo = resto.left(PrefijoED.size());
        resto.remove(0, PrefijoED.size());
    }
    QString clave;
    QStringList partes;
    if (Utilidades::EsRutaLocal(resto)) {
        // The file system's root plays the part of a drive: the first node.
        clave = QStringLiteral("/");
        claves.append({prefijo + clave, prefijo + clave});
        // For the root alone there is nothing to split. Splitting the empty rest would still give
        // one empty part, and with it a second pair for the same key.
        if (resto != clave)
            partes = resto.mid(1).split(u'/');
        for (const QString &parte : std::as_const(partes)) {
            clave = (clave == QLatin1String("/") ? clave : clave + u'/') + parte;
            claves.append({prefijo + clave, parte});
        }
        return claves;
    }
    // A network path keeps its form: "//server", then "//server/share".
    clave = QStringLiteral("/");
    // The key starts as "/" and each part adds another "/" before itself, so the first becomes
    // "//server" and the next "//server/share".
    partes = PartesRuta(resto);
    for (const QString &parte : std::as_const(partes)) {
        clave += u'/' + parte;
        claves.append({prefijo + clave, parte});
    }
    return claves;
}

// With `soloInicio` only the number at the beginning counts, so "2048 bytes" is read as 2048.
// Without it the whole text must be a number, and the same text shows "-".
QString RellenoCatalogo::TextoTamano(const QString &valor, bool soloInicio)
{
    QString texto = valor.trimmed();
    if (soloInicio) {
        static const QRegularExpression inicio(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?"));
        const QRegularExpressionMatch m = inicio.match(texto);
        if (!m.hasMatch())
            return QStringLiteral("-");
        texto = m.captured(0);
    }
    bool ok = false;
    // The user's locale is tried first and the C locale second, so "12.5" is still read where the
    // system's decimal sign is a comma.
    double bytes = QLocale::system().toDouble(texto, &ok);
    if (!ok)
        bytes = QLocale::c().toDouble(texto, &ok);
    // A size the copy did not record as a number shows as none; the rest of
    // the folder is listed all the same.
    if (!ok)
        return QStringLiteral("-");
    return Utilidades::TamanoKB(bytes);
}

// An entry is judged by its own selection: complete, partly selected or not at all. A folder that
// is only a step on the way to recorded ones can be no more than partial.
EstadoMarca RellenoCatalogo::EstadoNodo(const QString &clave) const
{
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    if (catalogo.EsEntrada(clave)) {
        const nuvex::CarpetaCatalogoPtr c = catalogo.Carpeta(clave);
        if (c && c->Completo())
            return MarcaSi;
        if (c && c->NumSeleccionados() > 0)
            return MarcaParcial;
        return MarcaNo;
    }
    return catalogo.TieneEntradasDebajo(clave) ? MarcaParcial : MarcaNo;
}

void RellenoCatalogo::CargarArbol()
{
    ModeloArbolSelector &arbol = m_nucleo.m_arbol;
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    arbol.Vaciar();
    // Both pointers lead to nodes of the tree just emptied, so they are cleared before anything
    // can follow them.
    m_nucleo.m_seleccionado = nullptr;
    m_nucleo.m_listado = nullptr;

    // The root gets no label, and by that Listar knows it has no files of its own to show.
    NodoSelector raiz;
    raiz.clave = QString::fromLatin1(ClaveRaiz);
    raiz.texto = catalogo.Nombre();
    raiz.estado = MarcaSi;
    raiz.icono = IconoSelector::RaizCatalogo;
    raiz.hijosCargados = true;
    NodoSelector *nodoRaiz = arbol.Agregar(nullptr, std::move(raiz));

    // The last node made is remembered across all the recorded folders, not per folder. With /a/b
    // and /a/c, making "/a/c" asks for "/a/b" to open, and "/a/c", the last one, gets no request.
    NodoSelector *ultimo = nullptr;
    for (const nuvex::CarpetaCatalogoPtr &carpeta : catalogo.Carpetas()) {
        NodoSelector *anterior = nodoRaiz;
        for (const auto &[clave, texto] : ClavesDeRuta(carpeta->Src())) {
            // Folders with a common beginning share its nodes: after /a/b, the path /a/c finds "/"
            // and "/a" by key and adds only "/a/c".
            NodoSelector *nodo = arbol.PorClave(clave);
            if (!nodo) {
                NodoSelector datos;
                datos.clave = clave;
                datos.etiqueta = clave;
                datos.texto = texto;
                datos.icono = IconoSelector::Carpeta;
                datos.hijosCargados = true;
                datos.estado = EstadoNodo(clave);
                nodo = arbol.Agregar(anterior, std::move(datos));
                // The node made just before shows open.
                if (ultimo)
                    emit m_nucleo.ExpansionPedida(arbol.Indice(ultimo));
                ultimo = nodo;
            }
            anterior = nodo;
        }
    }
    // Without a single recorded folder the root says so in its text, since there would be nothing
    // else to see.
    if (nodoRaiz->hijos.empty())
        arbol.EstablecerTexto(nodoRaiz, nodoRaiz->texto + QStringLiteral(" (vacío)"));
}

// Nothing is read here, because CargarArbol has already made all the nodes.
void RellenoCatalogo::Expandir(NodoSelector *nodo)
{
    if (nodo)
        m_nucleo.m_arbol.MarcarCargado(nodo);
}

// State 4 stands for an entry that is complete or has something selected, 3 for a folder that is
// no entry but has entries below it, and 2 for the rest.
FilaSelector RellenoCatalogo::FilaCarpeta(const NodoSelector &hijo)
{
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    FilaSelector f;
    f.clave = hijo.etiqueta;
    f.etiqueta = hijo.etiqueta;
    f.ruta = hijo.etiqueta;
    f.texto = hijo.texto;
    f.esCarpeta = true;
    f.icono = IconoSelector::Carpeta;
    f.columnas = {QString::fromLatin1(TipoCarpeta), QString(), QString(), QString(), QString()};
    if (catalogo.EsEntrada(hijo.etiqueta)) {
        const nuvex::CarpetaCatalogoPtr c = catalogo.Carpeta(hijo.etiqueta);
        if (c && c->Completo()) {
            f.estado = 4;
        } else if (c && c->NumSeleccionados() > 0) {
            f.estado = 4;
            ++m_nucleo.m_instancia.filasMarcadas;
        } else {
            f.estado = 2;
        }
    } else {
        f.estado = catalogo.TieneEntradasDebajo(hijo.etiqueta) ? 3 : 2;
    }
    return f;
}

// The label keeps the name exactly as recorded, database marks included, because the file is
// looked up by it; only the text shown has the marks removed.
FilaSelector RellenoCatalogo::FilaArchivo(const QString &carpeta, const QString &nombre)
{
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    FilaSelector f;
    f.clave = nombre;
    f.etiqueta = nombre;
    f.carpeta = carpeta;
    // A separator is added only when the folder lacks one: "/" gives "/a.txt" and "/srv" gives
    // "/srv/a.txt".
    f.ruta = (carpeta.endsWith(u'/') ? carpeta : carpeta + u'/') + nombre;
    QString tipo;
    if (Utilidades::EsMarcaBaseDatos(nombre)) {
        f.texto = Utilidades::QuitarMarcasBaseDatos(nombre);
        f.icono = IconoSelector::BaseDatos;
        tipo = QStringLiteral("Datos de gestión ")
            + (Utilidades::EsMarcaAccess(nombre) ? QStringLiteral("- Access") : QStringLiteral("- SQLServer"));
    } else {
        f.texto = nombre;
        f.icono = IconoSelector::Archivo;
        const qsizetype punto = nombre.lastIndexOf(u'.');
        const QString extension = punto < 0 ? QString() : nombre.mid(punto + 1);
        tipo = Utilidades::NombreTipoArchivo(QStringLiteral("*.") + extension);
    }
    // These values stay when the folder or the file is not found in the catalogue: the row then
    // has an empty copy type, "-" for the date and sizes, and no check.
    QString tipoCopia;
    QString fecha = QStringLiteral("-");
    QString descarga = QStringLiteral("-");
    QString real = QStringLiteral("-");
    bool marcado = false;
    try {
        const nuvex::CarpetaCatalogoPtr c = catalogo.Carpeta(carpeta);
        const nuvex::ArchivoCatalogoPtr a = c ? c->Archivo(nombre) : nullptr;
        if (a) {
            tipoCopia = a->TipoCopia();
            if (a->FhModificado().isValid() && a->FhModificado() > FechaMinima)
                fecha = mWindowDefs::FechaDeFileTime(a->FhModificado());
            // The download size must be a number as a whole, while the real size may have other
            // text after its number.
            descarga = TextoTamano(a->TamanoDescarga(), false);
            real = TextoTamano(a->TamanoReal(), true);
            marcado = a->Seleccionado();
        }
    } catch (const nuvex::Error &) {
        // A name without its recorded file shows its name and nothing else.
    }
    f.columnas = {tipo, tipoCopia, fecha, descarga, real};
    f.estado = marcado ? 4 : 2;
    if (marcado)
        ++m_nucleo.m_instancia.filasMarcadas;
    return f;
}

// The listed node is set before the rows are built. The rows are gathered first and handed over in
// one go.
void RellenoCatalogo::Listar(NodoSelector *nodo)
{
    if (!nodo || !m_nucleo.m_instancia.catalogo)
        return;
    NucleoSelector::Ocupacion ocupacion(m_nucleo);
    const nuvex::CatalogoCopia &catalogo = *m_nucleo.m_instancia.catalogo;
    ModeloListaSelector &lista = m_nucleo.m_lista;
    m_nucleo.m_instancia.filasMarcadas = 0;
    lista.Vaciar();
    lista.EstablecerColumnas(Columnas());
    m_nucleo.m_listado = nodo;

    QList<FilaSelector> filas;
    for (const auto &hijo : nodo->hijos)
        filas.append(FilaCarpeta(*hijo));
    if (!nodo->etiqueta.isEmpty() && catalogo.EsEntrada(nodo->etiqueta)) {
        const nuvex::CarpetaCatalogoPtr c = catalogo.Carpeta(nodo->etiqueta);
        // The recorded folder as the catalogue holds it: marks go to it.
        const QString carpeta = c ? c->Src() : nodo->etiqueta;
        // A folder that comes back null gives an empty list of names, so only the rows of the
        // child nodes remain.
        for (const QString &nombre : c ? c->NombresArchivos() : QStringList())
            filas.append(FilaArchivo(carpeta, nombre));
    }
    lista.Agregar(std::move(filas));
    // The first row is asked for only when there is one; an empty folder sends no request.
    if (lista.NumFilas() > 0)
        emit m_nucleo.FilaPedida(0);
}

} // namespace archpick
