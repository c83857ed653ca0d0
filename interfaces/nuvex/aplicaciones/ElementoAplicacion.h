#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace nuvex {

// One data item of an integrated application: a database of its data folder
// or an external document kept below its documents folder.
class ElementoAplicacion
{
public:
    // The name shown for the item.
    QString Nombre() const { return m_nombre; }
    void setNombre(const QString &valor) { m_nombre = valor; }
    // The file name of the item's database inside the data folder.
    QString Archivo() const { return m_archivo; }
    void setArchivo(const QString &valor) { m_archivo = valor; }
    // The item's name inside a catalogue (it carries a database marker).
    QString Clave() const { return m_clave; }
    void setClave(const QString &valor) { m_clave = valor; }
    QString RutaRelativa() const { return m_rutaRelativa; }
    void setRutaRelativa(const QString &valor) { m_rutaRelativa = valor; }
    bool OcultarRuta() const { return m_ocultarRuta; }
    void setOcultarRuta(bool valor) { m_ocultarRuta = valor; }
    // True for an external document, false for a database.
    bool DocumentoExterno() const { return m_documentoExterno; }
    void setDocumentoExterno(bool valor) { m_documentoExterno = valor; }
    // Size in bytes.
    qint64 Tamano() const { return m_tamano; }
    void setTamano(qint64 valor) { m_tamano = valor; }

private:
    QString m_nombre;
    QString m_archivo;
    QString m_clave;
    QString m_rutaRelativa;
    bool m_ocultarRuta = false;
    bool m_documentoExterno = false;
    qint64 m_tamano = 0;
};

using ElementoAplicacionPtr = std::shared_ptr<ElementoAplicacion>;

} // namespace nuvex
