"""The language table: every text of the content with letters in it, in English (the scenes'
own texts, the key column) and in Turkish, German, Spanish, French and Russian.

A row is a key and its five translations; the font_size row scales each language's texts, in
percent. The languages' own names stay the same in every language, so that each button reads
in its own language. `citybus lang check` checks the table against the scenes."""

from . import daily_reward_panel, quiz_panel, quiz_questions

LANGUAGES = ["English", "Türkçe", "Deutsch", "Español", "Français", "Русский"]

# Percent of the base size, for each language after English.
FONT_SIZE = [95, 90, 95, 95, 90]

ROWS = [
    ("ABOUT", "HAKKINDA", "ÜBER", "ACERCA DE", "À PROPOS", "ОБ ИГРЕ"),
    ("ACCELERATION", "HIZLANMA", "BESCHLEUNIGUNG", "ACELERACIÓN", "ACCÉLÉRATION", "УСКОРЕНИЕ"),
    ("AD", "REKLAM", "WERBUNG", "ANUNCIO", "PUB", "РЕКЛАМА"),
    ("ADVERT", "REKLAM", "WERBUNG", "ANUNCIO", "PUBLICITÉ", "РЕКЛАМА"),
    ("AGAIN", "TEKRAR", "NOCHMAL", "OTRA VEZ", "REJOUER", "ЕЩЁ РАЗ"),
    ("BACK", "GERİ", "ZURÜCK", "ATRÁS", "RETOUR", "НАЗАД"),
    ("BUY", "SATIN AL", "KAUFEN", "COMPRAR", "ACHETER", "КУПИТЬ"),
    ("BUY THIS MAP?", "BU HARİTAYI AL?", "DIESE KARTE KAUFEN?", "¿COMPRAR ESTE MAPA?",
     "ACHETER CETTE CARTE ?", "КУПИТЬ ЭТУ КАРТУ?"),
    ("CARBON", "KARBON", "CARBON", "CARBONO", "CARBONE", "КАРБОН"),
    ("CHECKER", "DAMA", "KARO", "CUADROS", "DAMIER", "ШАШКИ"),
    ("CITY", "ŞEHİR", "STADT", "CIUDAD", "VILLE", "ГОРОД"),
    ("CITY BUS", "ŞEHİR OTOBÜSÜ", "STADTBUS", "AUTOBÚS URBANO", "BUS DE VILLE",
     "ГОРОДСКОЙ АВТОБУС"),
    ("CLASSIC", "KLASİK", "KLASSISCH", "CLÁSICO", "CLASSIQUE", "КЛАССИКА"),
    ("CLOSE", "KAPAT", "SCHLIESSEN", "CERRAR", "FERMER", "ЗАКРЫТЬ"),
    ("COLOURS", "RENKLER", "FARBEN", "COLORES", "COULEURS", "ЦВЕТА"),
    ("DAILY REWARD BUS", "GÜNLÜK ÖDÜL OTOBÜSÜ", "TAGESBONUS-BUS", "AUTOBÚS DE PREMIO",
     "BUS DU JOUR", "БОНУСНЫЙ АВТОБУС"),
    ("Drive the city's routes, stop at every stop and keep to the time.",
     "Şehrin hatlarını sür, her durakta dur ve süreye uy.",
     "Fahre die Linien der Stadt, halte an jeder Haltestelle und bleib im Zeitplan.",
     "Recorre las líneas de la ciudad, para en cada parada y cumple el horario.",
     "Roule sur les lignes de la ville, arrête-toi à chaque arrêt et respecte le temps.",
     "Води автобус по маршрутам города, останавливайся на каждой остановке и успевай вовремя."),
    ("DRIVING", "SÜRÜŞ", "FAHREN", "CONDUCCIÓN", "CONDUITE", "ВОЖДЕНИЕ"),
    ("EXIT", "ÇIKIŞ", "BEENDEN", "SALIR", "QUITTER", "ВЫХОД"),
    ("FLAME", "ALEV", "FLAMMEN", "LLAMAS", "FLAMMES", "ПЛАМЯ"),
    ("FREE DRIVE", "SERBEST SÜRÜŞ", "FREIE FAHRT", "CONDUCCIÓN LIBRE", "CONDUITE LIBRE",
     "СВОБОДНАЯ ЕЗДА"),
    ("FREE MAP", "SERBEST HARİTA", "FREIE KARTE", "MAPA LIBRE", "CARTE LIBRE", "КАРТА"),
    ("FREE MAPS", "SERBEST HARİTALAR", "FREIE KARTEN", "MAPAS LIBRES", "CARTES LIBRES",
     "СВОБОДНЫЕ КАРТЫ"),
    ("GARAGE", "GARAJ", "GARAGE", "GARAJE", "GARAGE", "ГАРАЖ"),
    ("GENERAL", "GENEL", "ALLGEMEIN", "GENERAL", "GÉNÉRAL", "ОБЩИЕ"),
    ("GRAPHICS", "GRAFİK", "GRAFIK", "GRÁFICOS", "GRAPHISMES", "ГРАФИКА"),
    ("HANDLING", "YOL TUTUŞ", "HANDLING", "MANEJO", "TENUE", "УПРАВЛЕНИЕ"),
    ("HIGH", "YÜKSEK", "HOCH", "ALTA", "HAUTE", "ВЫСОКАЯ"),
    ("LANGUAGE", "DİL", "SPRACHE", "IDIOMA", "LANGUE", "ЯЗЫК"),
    ("LETTERING", "YAZI", "SCHRIFTZUG", "ROTULADO", "LETTRAGE", "НАДПИСИ"),
    ("LOW", "DÜŞÜK", "NIEDRIG", "BAJA", "BASSE", "НИЗКАЯ"),
    ("MEDIUM", "ORTA", "MITTEL", "MEDIA", "MOYENNE", "СРЕДНЯЯ"),
    ("MENU", "MENÜ", "MENÜ", "MENÚ", "MENU", "МЕНЮ"),
    ("METRO", "METRO", "METRO", "METRO", "MÉTRO", "МЕТРО"),
    ("MISSION", "GÖREV", "MISSION", "MISIÓN", "MISSION", "МИССИЯ"),
    ("MISSION COMPLETE", "GÖREV TAMAM", "MISSION ERFÜLLT", "MISIÓN CUMPLIDA",
     "MISSION ACCOMPLIE", "МИССИЯ ВЫПОЛНЕНА"),
    ("MISSIONS", "GÖREVLER", "MISSIONEN", "MISIONES", "MISSIONS", "МИССИИ"),
    ("MORE GAMES", "DİĞER OYUNLAR", "MEHR SPIELE", "MÁS JUEGOS", "PLUS DE JEUX", "ЕЩЁ ИГРЫ"),
    ("NEXT", "SONRAKİ", "WEITER", "SIGUIENTE", "SUIVANT", "ДАЛЕЕ"),
    ("NOT ENOUGH GOLD", "YETERSİZ ALTIN", "ZU WENIG GOLD", "ORO INSUFICIENTE",
     "PAS ASSEZ D'OR", "МАЛО ЗОЛОТА"),
    ("OK", "TAMAM", "OK", "VALE", "OK", "ОК"),
    ("OPTIONS", "AYARLAR", "OPTIONEN", "OPCIONES", "OPTIONS", "НАСТРОЙКИ"),
    ("PAINT", "BOYA", "LACK", "PINTURA", "PEINTURE", "КРАСКА"),
    ("PAUSE", "DURAKLAT", "PAUSE", "PAUSA", "PAUSE", "ПАУЗА"),
    ("PAUSED", "DURAKLATILDI", "PAUSIERT", "EN PAUSA", "EN PAUSE", "ПАУЗА"),
    ("PLAY", "OYNA", "SPIELEN", "JUGAR", "JOUER", "ИГРАТЬ"),
    ("Pick a mission, drive to each stop and stop gently inside its zone.",
     "Bir görev seç, her durağa sür ve bölgesinin içinde yavaşça dur.",
     "Wähle eine Mission, fahre zu jeder Haltestelle und halte sanft in ihrer Zone.",
     "Elige una misión, conduce hasta cada parada y detente suavemente en su zona.",
     "Choisis une mission, roule jusqu'à chaque arrêt et arrête-toi en douceur dans sa zone.",
     "Выбери миссию, доезжай до каждой остановки и мягко тормози в её зоне."),
    ("RATE US", "BİZİ OYLA", "BEWERTEN", "VALÓRANOS", "NOTEZ-NOUS", "ОЦЕНИТЬ"),
    ("RESUME", "DEVAM", "WEITER", "SEGUIR", "REPRENDRE", "ДАЛЬШЕ"),
    ("SELECT", "SEÇ", "WÄHLEN", "ELEGIR", "CHOISIR", "ВЫБРАТЬ"),
    ("SELECTED", "SEÇİLDİ", "GEWÄHLT", "ELEGIDO", "CHOISI", "ВЫБРАН"),
    ("SOUND", "SES", "TON", "SONIDO", "SON", "ЗВУК"),
    ("SPEED", "HIZ", "TEMPO", "VELOCIDAD", "VITESSE", "СКОРОСТЬ"),
    ("START", "BAŞLA", "START", "EMPEZAR", "COMMENCER", "НАЧАТЬ"),
    ("STRIPES", "ŞERİTLER", "STREIFEN", "RAYAS", "RAYURES", "ПОЛОСЫ"),
    ("Steer with the arrow keys or the wheel; the pedals speed up and brake.",
     "Ok tuşları ya da direksiyonla yönlendir; pedallar hızlandırır ve frenler.",
     "Lenke mit den Pfeiltasten oder dem Lenkrad; die Pedale geben Gas und bremsen.",
     "Gira con las flechas o el volante; los pedales aceleran y frenan.",
     "Dirige avec les flèches ou le volant ; les pédales accélèrent et freinent.",
     "Руль или стрелки поворачивают; педали разгоняют и тормозят."),
    ("TEXTURE", "DOKU", "TEXTUR", "TEXTURA", "TEXTURE", "ТЕКСТУРА"),
    ("TEXTURES", "DOKULAR", "TEXTUREN", "TEXTURAS", "TEXTURES", "ТЕКСТУРЫ"),
    ("TIME IS UP", "SÜRE DOLDU", "ZEIT UM", "SIN TIEMPO", "TEMPS ÉCOULÉ", "ВРЕМЯ ВЫШЛО"),
    ("ULTRA", "ULTRA", "ULTRA", "ULTRA", "ULTRA", "УЛЬТРА"),
    ("WAVE", "DALGA", "WELLE", "OLA", "VAGUE", "ВОЛНА"),
    ("WELCOME TO CITY BUS", "ŞEHİR OTOBÜSÜNE HOŞ GELDİN", "WILLKOMMEN BEIM STADTBUS",
     "BIENVENIDO A AUTOBÚS URBANO", "BIENVENUE DANS BUS DE VILLE",
     "ДОБРО ПОЖАЛОВАТЬ В ГОРОДСКОЙ АВТОБУС"),
    ("2x", "2x", "2x", "2x", "2x", "2x"),
    ("+30 s", "+30 sn", "+30 s", "+30 s", "+30 s", "+30 с"),
    # Paint colours.
    ("Black", "Siyah", "Schwarz", "Negro", "Noir", "Чёрный"),
    ("Blue", "Mavi", "Blau", "Azul", "Bleu", "Синий"),
    ("Cream", "Krem", "Creme", "Crema", "Crème", "Кремовый"),
    ("Gold", "Altın", "Gold", "Oro", "Or", "Золотой"),
    ("Graphite", "Grafit", "Graphit", "Grafito", "Graphite", "Графит"),
    ("Green", "Yeşil", "Grün", "Verde", "Vert", "Зелёный"),
    ("Navy", "Lacivert", "Marine", "Marino", "Marine", "Тёмно-синий"),
    ("Orange", "Turuncu", "Orange", "Naranja", "Orange", "Оранжевый"),
    ("Pearl", "İnci", "Perlweiß", "Perla", "Nacre", "Жемчужный"),
    ("Red", "Kırmızı", "Rot", "Rojo", "Rouge", "Красный"),
    ("Silver", "Gümüş", "Silber", "Plata", "Argent", "Серебряный"),
    ("Turquoise", "Turkuaz", "Türkis", "Turquesa", "Turquoise", "Бирюзовый"),
    ("White", "Beyaz", "Weiß", "Blanco", "Blanc", "Белый"),
    ("Wine", "Bordo", "Weinrot", "Vino", "Bordeaux", "Бордовый"),
    ("Yellow", "Sarı", "Gelb", "Amarillo", "Jaune", "Жёлтый"),
]


def language_table():
    """The table's text: the font_size row, the languages' names, then every row, one a line."""
    rows = [["font_size"] + [str(p) for p in FONT_SIZE]]
    rows += [[name] * len(LANGUAGES) for name in LANGUAGES]
    rows += [list(r) for r in ROWS]
    # The daily reward's and the quiz's texts live with their panels.
    rows += [list(r) for r in daily_reward_panel.TEXTS + quiz_panel.TEXTS + quiz_questions.rows()]
    for r in rows:
        assert len(r) == len(LANGUAGES), r
        assert all("@" not in v and "\n" not in v and "\r" not in v for v in r), r
    keys = [r[0] for r in rows]
    assert len(keys) == len(set(keys)), "a key is given twice"
    return "".join("@".join(r) + "\n" for r in rows)
