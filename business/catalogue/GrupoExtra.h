// The point-of-sale extras model and the set-menu course: TComentario (the
// text of a comment extra), TExtraArticulo (one extra, an article copy or a
// comment, with its factor, increment and order; the item of a group and of
// an article's chosen extras), TGrupoExtraArticulo (a group of extras, a row
// of GRUPOEXTRA with its items in EXTRAART) and TGrupo (a numbered course of
// a set menu, its dishes being article copies from ARTMENU).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/ArticuloPropio.h"
#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TArticulo;
class TMenuTPV;

class TComentario {
 public:
  TComentario() = default;
  explicit TComentario(std::string texto) : Texto(std::move(texto)) {}
  virtual ~TComentario() = default;
  TComentario(const TComentario&) = delete;
  TComentario& operator=(const TComentario&) = delete;

  std::string Texto;  // COMENTARIO
};

class TExtraArticulo {
 public:
  TExtraArticulo();
  // Frees the article with its sub-objects (when set), then the comment.
  virtual ~TExtraArticulo();
  TExtraArticulo(const TExtraArticulo&) = delete;
  // Takes factor, increment, order and group code; frees its own article or
  // comment; then gives itself a new article (with its own sub-objects) that
  // copies the other's, and a new comment with the other's text, as the
  // other has them.
  TExtraArticulo& operator=(const TExtraArticulo& o);

  double Factor = 1;       // FACTOREXTRA (FACTORV of an extra line)
  double Incremento = 0;   // INCEXTRA, an amount added for the extra
  int32_t Orden = 1;       // ORDENEXTRA
  std::string GrupoExtra;  // GRUPOEXTRA_ of an extra line
  // An article extra's article, with its own subfamily (which has a family
  // of its own attached), family, unit, VAT type and supplier; or null.
  std::unique_ptr<TArticuloPropio> Articulo;
  // A comment extra's comment; or null.
  std::unique_ptr<TComentario> Comentario;

  // The article's name when the article is set; else the comment's text
  // when the comment is set; else empty.
  std::string GetDescripcion() const;
  void SetOrden(int32_t v) { Orden = v; }

  // The article, or null.
  TArticulo* GetArticulo() const;
  // Replaces the article by a new one with its own sub-objects; returns it.
  TArticulo* CrearArticulo();
  // Replaces the comment by a new one holding texto; returns it.
  TComentario* CrearComentario(const std::string& texto = std::string());
};

class TGrupoExtraArticulo : public TObjetoGestion {
 public:
  TGrupoExtraArticulo();
  // Frees the extras and the articles.
  ~TGrupoExtraArticulo() override;
  TGrupoExtraArticulo(const TGrupoExtraArticulo&) = delete;
  // Frees its own extras; takes code, description, minimum and maximum and a
  // deep copy of every extra of the other group. The order stays.
  TGrupoExtraArticulo& operator=(const TGrupoExtraArticulo& o);

  std::string Codigo;       // GRUPOEXTRA_, at most 8 characters
  std::string Descripcion;  // DESCGRUPOEXTRA
  int32_t Orden = 1;        // ORDENEXTRA of ARTGRUPOEXTRA
  int32_t Minimo = 0;       // MINIMO or MINEXTRAS; 0 = not set (NULL)
  int32_t Maximo = 0;       // MAXIMO or MAXEXTRAS; 0 = not set (NULL)
  // The group's items (EXTRAART), owned.
  TObjectList<TExtraArticulo> Extras;
  // Article copies with their sub-objects; owned. Limpiar leaves them.
  TListaArticulosPropios Articulos;

  // Code and description empty, order 1, minimum and maximum 0, extras
  // freed; flags new 1, modified 0, updated 0.
  void Limpiar() override;
  // Browse-dataset moves that take the code of the row they reach; each
  // does nothing while no browse dataset is set (Siguiente and Anterior
  // then answer true, Primero and Ultimo false).
  bool Siguiente() override;
  bool Anterior() override;
  bool Primero() override;
  bool Ultimo() override;
  // GRUPOEXTRA_ and DESCGRUPOEXTRA (required); then, each when present,
  // ORDENEXTRA, MINIMO, MAXIMO, MINEXTRAS, MAXEXTRAS (so an article's own
  // limits win). The extras are not read here.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the group's row (minimum and maximum NULL when 0), then its
  // extras; flags all 0. Returns the rows affected by the group's insert.
  int32_t Save(TIBSQL* sql) override;
  // Loads the group by code, then its extras with the same query; returns
  // the record count (0 when the group does not exist).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the group's row only (its EXTRAART rows stay); flags all 0.
  int32_t Eliminar(TIBSQL* sql) override;
  // Updates the group's row, then replaces its EXTRAART rows by the current
  // extras; flags updated 1, new 0, modified 0. Returns the rows affected
  // by the group's update.
  int32_t Update(TIBSQL* sql) override;
  // The code as a text variant.
  Variant GetClave() override;
  // The description.
  std::string GetDescripcion() override;

  // Frees every extra and empties the list; returns how many there were.
  int32_t LimpiarExtras();
  // The extra at index; raises EListError outside the list.
  TExtraArticulo* GetExtra(int32_t index) const;
  // Frees every article with its sub-objects and empties the list.
  void LimpiarArticulos();
  // The article at index; raises EListError outside the list.
  TArticulo* GetArticulo(int32_t index) const;

  // Inserts one EXTRAART row per extra, in list order: the article's code
  // (NULL without an article or with a blank code) and the description as
  // the comment (NULL without a comment or with a blank text). Returns the
  // number of extras.
  int32_t GuardarExtras(TIBSQL* sql);
  // Deletes the group's EXTRAART rows; flags all 0; returns the rows
  // affected.
  int32_t EliminarExtras(TIBSQL* sql);
  // Replaces the extras by the group's EXTRAART rows in ascending order,
  // each article extra with an article copy read from the joined row;
  // returns the record count.
  int32_t CargarExtras(TIBQuery* query);
};

class TGrupo {
 public:
  // Name empty, minimum 0, maximum 1, no menu, no articles.
  TGrupo();
  // Frees the articles with their sub-objects; never the menu.
  virtual ~TGrupo();
  TGrupo(const TGrupo&) = delete;
  // Takes name, number, minimum and maximum (the menu stays); frees its own
  // articles and copies each of the other's into a new article with its own
  // sub-objects, taking its price increment, factor, display order and
  // order-sent flag, its course being this one.
  TGrupo& operator=(const TGrupo& o);

  int32_t Numero = 0;      // ORDGRUPO; set by the creator
  std::string Nombre;      // DESCRIPCION
  int32_t MinPlatos = 0;   // MINPLATOS
  int32_t MaxPlatos = 1;   // MAXPLATOS
  // The set menu the course belongs to (its kit code is MENU_); set by the
  // creator, not owned.
  TMenuTPV* Menu = nullptr;
  // The dishes (one ARTMENU row each), owned with their sub-objects.
  TListaArticulosPropios Articulos;

  // Loads the course's dishes from ARTMENU (the menu's code and this
  // course's number), in the course's name and limits from the first row,
  // each dish an article copy whose subfamily and family share one family
  // object, with its factor (CANTIDAD), price increment (INCPRECIO) and
  // display order (MORDART). The articles are freed first; without a menu
  // nothing else happens and the result is 0. Returns the record count.
  virtual int32_t Cargar(TIBQuery* query);
  // Frees every article with its sub-objects and empties the list.
  void LimpiarArticulos();
  // The article at index; raises EListError outside the list.
  TArticulo* GetArticulo(int32_t index) const;
  void SetNumero(int32_t v) { Numero = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
};

}  // namespace qv::business
