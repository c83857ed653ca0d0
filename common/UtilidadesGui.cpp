/*
 * Joins the shared procedures to Qt's widgets, icons and translations. The functions keep no state
 * of their own between calls: they act on the widgets handed in or on the running application.
 * Those that fill or adjust a widget return quietly when it is null. The icon put on a list row
 * comes from the same lookup that callers can use directly, and a failed folder move is turned
 * into a message box once the normal pointer is back.
 */
#include "common/UtilidadesGui.h"

#include "plataforma/DialogosArchivo.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>

#include <QMimeDatabase>
#include <algorithm>
#include <memory>

namespace Utilidades {

namespace {

// The busy pointer for the life of the object, put back on every way out.
class PunteroOcupado
{
public:
    // Qt stacks override cursors, so each set needs exactly one restore; nested objects unwind in
    // order.
    PunteroOcupado() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PunteroOcupado() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore twice for one set and take away a cursor that belongs to someone else.
    PunteroOcupado(const PunteroOcupado &) = delete;
    PunteroOcupado &operator=(const PunteroOcupado &) = delete;
};

} // namespace

bool MoverContenidoCarpeta(const QString &origen, const QString &destino)
{
    // Declared outside the inner block so that the result outlives the pointer object: the busy
    // cursor is gone before the message box waits for the user.
    std::optional<ErrorEjecucion> fallo;
    {
        PunteroOcupado puntero;
        fallo = MoverContenido(origen, destino);
    }
    if (!fallo)
        return true;
    MostrarMensaje(QStringLiteral("Se produjo un error tratando de mover el contenido de la carpeta. ")
            + QString::number(fallo->Numero()) + u' ' + fallo->Descripcion(),
        Indicadores::IconoError | Indicadores::Aceptar, QString());
    return false;
}

QString SeleccionarCarpeta(QWidget *propietario, const QString &titulo, quint32 indicadores)
{
    Q_UNUSED(indicadores)
    return plataforma::DialogosArchivo::ElegirCarpeta(propietario, titulo, QDir::homePath());
}

InfoArchivo ObtenerInfoArchivo(const QString &nombre, quint32 atributos)
{
    InfoArchivo info;
    const QFileIconProvider iconos;
    // A bit test, so a folder mixed with other attributes, such as 0x30, still takes this branch.
    if (atributos & AtributoCarpeta) {
        const QMimeType carpeta = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"));
        info.icono = QIcon::fromTheme(carpeta.iconName(), iconos.icon(QAbstractFileIconProvider::Folder));
        info.tipo = carpeta.comment();
        return info;
    }
    // The extension is the text after the last ".", also for a name that is
    // nothing else (".txt"), which the type database would take for a bare
    // hidden name.
    const QString base = TextoTrasUltimo(nombre, u'/');
    // ".txt" becomes "x.txt", whose extension is then found as usual.
    const QString porTipo = base.startsWith(u'.') ? QStringLiteral("x") + base : base;
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(porTipo, QMimeDatabase::MatchExtension);
    // Three steps: the theme's icon for the exact type, the theme's generic one, then the
    // provider's plain file icon.
    info.icono = QIcon::fromTheme(
        tipo.iconName(), QIcon::fromTheme(tipo.genericIconName(), iconos.icon(QAbstractFileIconProvider::File)));
    info.tipo = tipo.comment();
    // An icon file is shown by its own picture, as the desktop shows it.
    if (porTipo.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive) && QFileInfo(nombre).isFile()) {
        const QIcon propio(nombre);
        // A picture that cannot be decoded gives a null pixmap, and the icon of the type stays.
        if (!propio.pixmap(16, 16).isNull())
            info.icono = propio;
    }
    return info;
}

void AsignarIconoFila(QAbstractItemView *lista, int fila, const QString &nombre)
{
    if (lista == nullptr || lista->model() == nullptr)
        return;
    QAbstractItemModel *modelo = lista->model();
    // The model answers an invalid index for a row out of range; rows are counted under the view's
    // root.
    const QModelIndex indice = modelo->index(fila, 0, lista->rootIndex());
    if (!indice.isValid())
        return;
    modelo->setData(indice, ObtenerInfoArchivo(nombre, AtributoNormal).icono, Qt::DecorationRole);
}

void CargarComboGB(QComboBox *combo, int seleccionado, int cantidad)
{
    if (combo == nullptr)
        return;
    combo->clear();
    // The number itself goes in as item data, since the search below matches data and not the "3
    // GB" text.
    for (int n = 1; n <= cantidad; ++n)
        combo->addItem(QString::number(n) + QStringLiteral(" GB"), n);
    if (cantidad < 1)
        return;
    // With `cantidad` 3 and `seleccionado` 5 the search gives -1, so index 0, "1 GB", is chosen.
    const int indice = combo->findData(seleccionado);
    combo->setCurrentIndex(indice >= 0 ? indice : 0);
}

void AnchoMinimoColumnas(
    QAbstractItemView *vista, QHeaderView *cabecera, const QList<int> &porContenido, const QString &muestra)
{
    if (vista == nullptr || cabecera == nullptr)
        return;
    // The item's own margins round its text, as the delegate draws it.
    const int margen = 2 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1) + 2;
    // `c` is a logical index, so `porContenido` still names the right columns after the user has
    // moved them.
    for (int c = 0; c < cabecera->count(); ++c) {
        int necesario = cabecera->sectionSizeHint(c);
        if (porContenido.contains(c)) {
            // Without a model this hint is -1, and the maximum keeps the caption's width. Caption
            // 60 and content 85 widen a column of 70 to 85, while one of 100 stays.
            necesario = std::max(necesario, vista->sizeHintForColumn(c));
            if (!muestra.isEmpty())
                necesario = std::max(necesario, vista->fontMetrics().horizontalAdvance(muestra) + margen);
        }
        if (cabecera->sectionSize(c) < necesario)
            cabecera->resizeSection(c, necesario);
    }
}

bool CargarTraduccionQt()
{
    QCoreApplication *aplicacion = QCoreApplication::instance();
    if (aplicacion == nullptr)
        return false;
    auto traductor = std::make_unique<QTranslator>();
    // Until the load succeeds the unique_ptr owns the translator, so this early return frees it.
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Owned by the application, which uses it until it ends.
    traductor->setParent(aplicacion);
    // Installing does not take ownership; the parent set above does, which is why the pointer can
    // be released here.
    return QCoreApplication::installTranslator(traductor.release());
}

} // namespace Utilidades
