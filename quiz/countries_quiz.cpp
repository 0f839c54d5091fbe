/*
 * Supplies the twenty records of the countries quiz and hands them to the draw it inherits from
 * OnePoolQuiz; no drawing logic lives here. Each record is a question, then its right answer, then
 * four false ones, so the place of the first answer carries meaning and must be kept when a record
 * is edited. The constructor and both static listings read the same constant table, so a changed
 * record reaches the game and the listings together.
 */
#include "quiz/countries_quiz.hpp"

namespace game {

namespace {

// The bank, in the order the records are built and pooled. "\n" breaks a long name over two
// lines of its bubble. The source is UTF-8, so the o-circumflex of q11's last answer is the two
// bytes C3 B4.
constexpr OnePoolQuiz::Bank kCountriesBank = {{
    /* q1   */ {"What country has the second largest population in the world?",
               "India", "China", "Argentina", "Brazil", "Vietnam"},
    /* q2   */ {"In what country would you find the cities Glasgow and Edinburgh?",
               "Scotland", "Sweden", "Slovenia", "Slovakia", "Belgium"},
    /* q3   */ {"What country has a maple leaf on their national flag?",
               "Canada", "Cameroon", "Hungary", "Paraguay", "Senegal"},
    /* q4   */ {"What country is home to the Great Barrier Reef?",
               "Australia", "Singapore", "Thailand", "Ukraine", "Vietnam"},
    /* q5   */ {"Tapas and paella are dishes that originated in what country?",
               "Spain", "Portugal", "France", "Morocco", "Austria"},
    /* q6   */ {"What country was the first to land a man on the moon?",
               "USA", "Russia", "Iran", "France", "Germany"},
    /* q7   */ {"What is the largest country (by size and population) in South America?",
               "Brazil", "Venezuela", "Uruguay", "Chile", "Bolivia"},
    /* q8   */ {"In what country is the Yangtze River found?",
               "China", "Japan", "Philippines", "Tanzania", "Libya"},
    /* q9   */ {"The kiwi is a flightless bird that lives in what country?",
               "New\nZealand", "Australia", "Tunisia", "Uganda", "Zambia"},
    /* q10  */ {"In what country would you find the islands Santorini and Mykonos?",
               "Greece", "Italy", "Malaysia", "Estonia", "Denmark"},
    /* q11  */ {"In what country was Nelson Mandela born?",
               "South\nAfrica", "Morocco", "Cameroon", "Cambodia", "Côte d'Ivoire"},
    /* q12  */ {"Adidas and Volkswagen are companies from what country?",
               "Germany", "Italy", "Czechia", "Panama", "South Korea"},
    /* q13  */ {"Zurich is the largest city in what country?",
               "Switzerland", "Sri\nLanka", "Bolivia", "Cuba", "Ecuador"},
    /* q14  */ {"In what country is the Great Pyramid of Giza found?",
               "Egypt", "Algeria", "China", "Finland", "Ghana"},
    /* q15  */ {"In what country would you find the cities Lyon and Marseille?",
               "France", "Guinea", "Gabon", "Finland", "Qatar"},
    /* q16  */ {"Leonardo da Vinci was born in what country?",
               "Italy", "Zimbabwe", "Albania", "Bulgaria", "El\nSalvador"},
    /* q17  */ {"In terms of land area, what is the largest country in the world?",
               "Russia", "Zimbabwe", "Turkey", "Rwanda", "Argentina"},
    /* q18  */ {"What country was known as Ceylon until 1972?",
               "Sri\nLanka", "Tonga", "Burkina Faso", "Romania", "Zambia"},
    /* q19  */ {"In what country would you find the cities Ankara and Istanbul?",
               "Turkey", "Qatar", "Saudi\nArabia", "Morocco", "Sudan"},
    /* q20  */ {"Mount Fuji is the highest mountain in what country?",
               "Japan", "China", "South\nKorea", "North\nKorea", "Norway"},
}};

} // namespace

// The bank is a compile-time constant with static storage, so it is complete before any quiz can
// be constructed and outlives every one of them.
CountriesQuiz::CountriesQuiz() : OnePoolQuiz(kCountriesBank) {}

// Needs no quiz object and no draw beforehand, since it reads the table and not a round's pool.
std::vector<std::string_view> CountriesQuiz::bank_questions() { return question_texts(kCountriesBank); }

// Rows come in the same order as bank_questions(), so one index serves both: index 8 is q9, the
// kiwi question, whose right answer is "New\nZealand" with its line break kept. Code that compares
// answers with plain country names has to allow for that break.
std::vector<BankRow> CountriesQuiz::bank_rows() { return rows_of(kCountriesBank); }

} // namespace game
