// TMenuTPV: a set menu of the point of sale, a kit (its own article in
// ARTICULO, code, name and price) whose courses (TGrupo, each offering a
// choice of articles) are kept in MENU and ARTMENU. Tickets and
// point-of-sale invoices rebuild the set menus of their lines with it.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/Kit.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TGrupo;

// The point-of-sale service modes, in index order 0 to 3.
inline constexpr const char* kModosServicioTPV[] = {"Modo Restaurante", "Modo Fastfood",
                                                     "Modo Comanda sin Orden",
                                                     "Modo Comanda con Orden"};

class TMenuTPV : public TKit {
 public:
  // Family, subfamily, VAT types and unit the menu article takes after
  // construction and Limpiar.
  static constexpr const char* kFamiliaMenu = "MEN";
  static constexpr const char* kSubfamiliaMenu = "MENU";
  static constexpr int32_t kIvaMenu = 10;
  static constexpr const char* kMagnitudMenu = "U";

  // Table MENU, text key MENU_ of up to 14 characters; no courses.
  TMenuTPV();
  // Frees the menu article with its sub-objects, then the courses.
  ~TMenuTPV() override;
  TMenuTPV(const TMenuTPV&) = delete;
  // Code, name and price through the kit's setters, a deep copy of the menu
  // article, the number of courses and a new copy of every course (each
  // course's menu being this one); the receiver's courses are freed first.
  TMenuTPV& operator=(const TMenuTPV& o);

  int32_t NPlatos = 0;  // NPLATOS
  // The courses, owned; a course's index is its order.
  TObjectList<TGrupo> Grupos;

  // NPLATOS 0, the menu article cleared back to the menu defaults, the
  // courses freed, then the kit's reset.
  void Limpiar() override;
  // Code (MMENU_ or MENU_) and name (MNOMBRE or NOMBRE) through the kit's
  // setters, NPLATOS (MNPLATOS or NPLATOS); updated 1, new and modified 0.
  void LeerCampos(TDataSet* dataset) override;
  // menu_, nombre and NPLATOS into the menu's own fields only (the menu
  // article is left alone); flags as LeerCampos.
  virtual void LeerCabecera(TDataSet* dataset);

  // Whether MENU holds the code.
  bool Existe(TIBQuery* query) override;
  // Frees the courses, then loads the menu with its courses (withdrawn
  // articles left out) and the menu article; the rows read.
  int32_t Consulta(TIBQuery* query) override;
  // Stores the menu article when missing, the MENU row and one ARTMENU row
  // per course article (courses numbered again in list order); the rows of
  // the MENU insert.
  int32_t Save(TIBSQL* sql) override;
  // As Save over the stored menu: the menu article rewritten, the courses
  // replaced; the rows of the MENU update.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the courses and the MENU row (the menu article stays); the rows
  // of the MENU delete.
  int32_t Eliminar(TIBSQL* sql) override;
  // The menu article's cost from the courses: a running total of cost x
  // factor of each course's articles, divided by the course's number of
  // articles after each course. Stored in the menu article and returned.
  virtual double CalcularPrecioCoste();

  // The course at index; EListError outside the list.
  TGrupo* GetGrupo(int32_t index) const;
  void SetNumPlatos(int32_t v) { NPlatos = v; }
  // Frees every course and empties the list.
  void LimpiarGrupos();

 private:
  void DefectosArticulo();
};

}  // namespace qv::business
