// The second process of the pairing tests: a writer of its own on the
// database server, running the imports its standard input names, one a
// line, and answering each with its outcome on one line of its output.
//   transform_escritor_import CONEXION USUARIO CLAVE QUIVENTA.INI
#include <iostream>
#include <string>

#include "platform/runtime/ErrorReport.h"
#include "transform/tests/EscritorImport.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "uso: " << argv[0] << " CONEXION USUARIO CLAVE QUIVENTA.INI\n";
    return 2;
  }
  // The business objects' reports of a failed import are the test's
  // business only through the outcome line.
  qv::SetErrorSink(std::make_shared<qv::RecordingErrorSink>());
  try {
    qv::transform::test::TEscritorImport escritor(argv[1], argv[2], argv[3], argv[4]);
    std::cout << "listo" << std::endl;
    for (std::string orden; std::getline(std::cin, orden);) {
      if (orden.empty()) continue;
      std::cout << escritor.Ejecutar(orden) << std::endl;
    }
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
