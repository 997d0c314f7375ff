return { where = "scripts" }
