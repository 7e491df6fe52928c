// The TicketBAI record stores itself with the key the database gives it and
// reads itself back by key or by document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/pos/TicketBai.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/StrUtils.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Exercises TTicketBai against a test database: Llenar fills a record, Save stores it through sql,
// and Consulta or ConsultaDocumento read it back through q into other objects, so the checks look
// at the stored row and not at the memory of the object that wrote it. googletest builds a new
// fixture for each test, which gives it its own db, sql and q. db is declared first because the
// other two are made from it and have to be destroyed before it.
class TicketBaiDbTest : public ::testing::Test {
 protected:
  static void Llenar(TTicketBai& r, int32_t numero) {
    r.TIPO_DOC = "ticket";
    r.SERIE_ = 3;
    r.NUMERO_ = numero;
    r.FECHA_DOC = qv::EncodeDateTime(2026, 5, 6, 7, 8, 9);
    r.SIGNATURE_VALUE = "firma";
    r.QR_DATA = "https://qr/" + std::to_string(numero);
    r.IDTBAI = "TBAI-" + std::to_string(numero);
  }

  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

TEST_F(TicketBaiDbTest, SavedRecordReadsBackByKeyAndByDocument) {
  TTicketBai r;
  Llenar(r, 10);
  // The zero byte in the middle shows up a picture handled as text, which would end there and lose
  // the 7.
  r.QR = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 7});
  // Taken before Save to bound the stamp from below. A TDateTime counts days, so the 1.0 / 86400
  // taken off in the check is one second of tolerance.
  const qv::TDateTime antes = qv::Now();
  ASSERT_EQ(r.Save(sql.get()), 1);
  EXPECT_GT(r.TICKETBAI_ID, 0);
  EXPECT_EQ(r.Nuevo, 0);
  EXPECT_FALSE(sql->Open());

  TTicketBai leido;
  leido.SetId(r.TICKETBAI_ID);
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.TIPO_DOC, "ticket");
  EXPECT_EQ(leido.SERIE_, 3);
  EXPECT_EQ(leido.NUMERO_, 10);
  EXPECT_NEAR(leido.FECHA_DOC, r.FECHA_DOC, 1e-6);
  EXPECT_GE(leido.FECHA_TICKETBAI, antes - 1.0 / 86400) << "stamped when stored";
  EXPECT_EQ(leido.SIGNATURE_VALUE, "firma");
  EXPECT_EQ(leido.QR_DATA, "https://qr/10");
  EXPECT_EQ(leido.IDTBAI, "TBAI-10");
  ASSERT_TRUE(leido.QR);
  EXPECT_EQ(*leido.QR, *r.QR);

  TTicketBai otro;
  Llenar(otro, 11);
  ASSERT_EQ(otro.Save(sql.get()), 1);
  TTicketBai porDocumento;
  porDocumento.TIPO_DOC = "ticket";
  porDocumento.SERIE_ = 3;
  porDocumento.NUMERO_ = 11;
  ASSERT_EQ(porDocumento.ConsultaDocumento(q.get()), 1);
  EXPECT_EQ(porDocumento.TICKETBAI_ID, otro.TICKETBAI_ID);
  // Kind and series still match stored rows here, so the number alone has to make the search fail.
  porDocumento.NUMERO_ = 12;
  EXPECT_EQ(porDocumento.ConsultaDocumento(q.get()), 0);

  TTicketBai ausente;
  ausente.SetId(999);
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.TICKETBAI_ID, 999);
  EXPECT_TRUE(ausente.TIPO_DOC.empty());
}

TEST_F(TicketBaiDbTest, LongTextsAreCutTo254CharactersAndNoPictureStoresNull) {
  std::string largo;
  // An ñ takes two bytes in UTF-8, so the text is 600 bytes long. A cut at 254 bytes would leave
  // 127 characters and fail the check.
  for (int i = 0; i < 300; ++i) largo += "ñ";
  TTicketBai r;
  Llenar(r, 1);
  r.SIGNATURE_VALUE = largo;
  r.QR_DATA = largo;
  r.IDTBAI = largo;
  ASSERT_EQ(r.Save(sql.get()), 1);
  q->SQL().Add("SELECT SIGNATURE_VALUE, QR_DATA, IDTBAI, QR FROM TICKETBAI");
  q->Open();
  for (const char* c : {"SIGNATURE_VALUE", "QR_DATA", "IDTBAI"}) {
    EXPECT_EQ(qv::Utf8Length(q->FieldByName(c).AsString()), 254u) << c;
  }
  EXPECT_TRUE(q->FieldByName("QR").IsNull());
}

// Another connection's insert between this insert and a read of the
// generator would hand this record the other row's key; the trigger stands
// in for it by moving the generator on right after the row is stored.
TEST_F(TicketBaiDbTest, KeyIsTheStoredRowsOwnEvenWhenTheGeneratorMovesOn) {
  db.Exec(
      "CREATE TRIGGER TICKETBAI_OTRO FOR TICKETBAI ACTIVE AFTER INSERT AS "
      "DECLARE VARIABLE X INTEGER; BEGIN X = GEN_ID(GEN_TICKETBAI_ID, 5); END");
  // The trigger has to be committed before Save, so that it fires on that insert.
  db.Tr().Commit();
  TTicketBai r;
  Llenar(r, 2);
  ASSERT_EQ(r.Save(sql.get()), 1);
  q->SQL().Add("SELECT TICKETBAI_ID FROM TICKETBAI WHERE NUMERO_ = 2");
  q->Open();
  EXPECT_EQ(r.TICKETBAI_ID, q->FieldByName("TICKETBAI_ID").AsInteger());
}

TEST_F(TicketBaiDbTest, DeleteAndUpdateLeaveTheTableAlone) {
  TTicketBai r;
  Llenar(r, 3);
  ASSERT_EQ(r.Save(sql.get()), 1);
  // Changed in memory after the insert: a working update would return 1 and store "otro", while
  // the reread still has to give "TBAI-3".
  r.IDTBAI = "otro";
  EXPECT_EQ(r.Update(sql.get()), 0);
  EXPECT_EQ(r.Eliminar(sql.get()), 0);
  TTicketBai leido;
  leido.SetId(r.TICKETBAI_ID);
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.IDTBAI, "TBAI-3");
}

}  // namespace
}  // namespace qv::business::testing
