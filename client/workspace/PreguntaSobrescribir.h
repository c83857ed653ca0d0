#pragma once

#include <QString>

#include <functional>
#include <optional>

// The restore's question before it writes over an existing file, asked once
// a file until the user answers for all the files left: after "Sí a todo"
// every later file is written over, after "No a todo" every later one is
// kept, without another question. One object serves one run.
class PreguntaSobrescribir
{
public:
    enum class Respuesta { Si, SiATodo, No, NoATodo };
    using Preguntar = std::function<Respuesta(const QString &ruta)>;

    explicit PreguntaSobrescribir(Preguntar preguntar);

    // Whether the file at `ruta` is written over.
    bool Sobrescribir(const QString &ruta);

private:
    Preguntar m_preguntar;
    std::optional<bool> m_paraTodos;
};
