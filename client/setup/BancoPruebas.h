#pragma once

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/canal/ListaErrores.h"
#include "nuvex/canal/ListaParametros.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/datos/Cifrador.h"
#include "nuvex/motor/Controlador.h"

#include <QString>

#include <functional>
#include <memory>

// The developer test bench without its window: each action of frmPruebas on
// the outside library's real classes, answering the text the bench shows.
// The actions raise nuvex::Error as the library does; the window reports it.
//
// The bench holds no built-in key, user code or password: the developer
// types them, and they are handed to each action.
class BancoPruebas
{
public:
    // Texts of the form's values that reach the library.
    struct ValoresPrueba
    {
        QString claveCifrado;
        QString usuario;
        QString claveServicio;
    };

    explicit BancoPruebas(QString carpetaProgramas);

    // Cifrar and Descifrar: origin to target with the key, timed.
    QString Cifrar(const QString &origen, const QString &destino, const QString &clave);
    QString Descifrar(const QString &origen, const QString &destino, const QString &clave);
    QString MD5(const QString &origen);
    // "Comp Zip (mhzip)": the file (none when blank) into
    // <program folder>/PruebaZip.zip.
    QString CompZip(const QString &origen);
    // The zlib buttons: origin + ".zip", origin + ".desc".
    void ComprimirZlib(const QString &origen);
    void DescomprimirZlib(const QString &origen);

    void AgregarParametro(const QString &nombre, const QString &valor);
    QString Serializar() const;

    // The catalogue of <program folder>/catalogos/<nombre>.
    bool CargarCatalogo(const QString &nombre);
    bool GuardarCatalogo(const QString &nombre);
    // Why the last load or save of the catalogue failed.
    QString ErrorCatalogo() const;

    // A backup of <program folder>/catalogos/<catalogo> with hand-built
    // settings, on the embedded service of this installation.
    bool HacerBackup(const QString &catalogo, const ValoresPrueba &valores);

    // The patch buttons: the message, and every percentage reported on the
    // way to `progreso`.
    QString CrearParche(
        const QString &base, const QString &nuevo, const QString &parche, const std::function<void(double)> &progreso);
    QString AplicarParche(
        const QString &base, const QString &nuevo, const QString &parche, const std::function<void(double)> &progreso);

    // The cipher key as the cipher takes it: the bytes of its UTF-16LE form.
    static QByteArray ClaveDeTexto(const QString &texto);
    // A number as the messages write it: no grouping, decimal comma.
    static QString Numero(double valor);

    nuvex::Cifrador &Xifrat() { return m_xifrat; }
    nuvex::ControladorPtr Controlador() const { return m_controlador; }
    const nuvex::CatalogoCopiaPtr &Cat() const { return m_cat; }

private:
    QString Cronometrar(const std::function<void()> &operacion);
    QString RutaCatalogo(const QString &nombre) const;
    QString Parche(bool crear, const QString &base, const QString &nuevo, const QString &parche,
        const std::function<void(double)> &progreso);

    QString m_programas;
    nuvex::CatalogoCopiaPtr m_cat;
    nuvex::ClientePeticionesPtr m_com;
    nuvex::ListaParametros m_lParam;
    nuvex::ListaErroresPtr m_errores;
    nuvex::Cifrador m_xifrat;
    nuvex::ControladorPtr m_controlador;
};
