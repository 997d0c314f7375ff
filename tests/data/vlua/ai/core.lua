return "ai core"
