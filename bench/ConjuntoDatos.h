#pragma once

#include <QString>

namespace salvix::banco {

// A data set the benchmark backs up, kept in a folder of its own under the
// data folder it is given and reused by later runs: files generated from a
// fixed seed (the same seed always gives the same tree, bytes, permissions
// and modification moments included) or a copy of a given folder (so that
// the `cambios` phase may edit it). A marker beside the folder says that a
// run finished making it; without it the set is made again.
class ConjuntoDatos
{
public:
    struct Especificacion
    {
        QString nombre; // the folder's name under the data folder
        qint64 archivos = 0;
        qint64 minimo = 0; // each file's size, in bytes, drawn in [minimo, maximo]
        qint64 maximo = 0;
        quint64 semilla = 0;
        QString origen; // when not empty, the set is a copy of this folder

        // One line naming the set's contents, kept in the marker.
        QString Descripcion() const;
    };
    static Especificacion Pequenos(); // 100,000 files of 1 to 16 KiB
    static Especificacion Grande(); // one file of 2 GiB
    static Especificacion Copia(const QString &origen);

    ConjuntoDatos(Especificacion especificacion, const QString &datos);

    QString Carpeta() const;
    // Leaves the set in its folder, reusing the one a previous run made.
    bool Preparar(bool *reutilizado, QString *error);
    // While the set is being edited it is not reusable; a run stopped
    // meanwhile makes the next one build it again.
    bool Invalidar() const;
    bool Confirmar() const;

    // Makes the set's files in `carpeta`, which must not exist yet.
    static bool Generar(const Especificacion &especificacion, const QString &carpeta, QString *error);

private:
    QString Marca() const;

    Especificacion m_especificacion;
    QString m_datos;
};

} // namespace salvix::banco
